/*
 * Connects the PnC resource handlers with the two servers their data is published on, the token
 * interface and the surrounding PnC components. References come in one by one through
 * SetElementRef and SetComponentRef; InitComponentsFactory then wires and initialises the handlers
 * and starts both servers, Run adds the follower for standing token changes, and Stop shuts
 * servers and follower down. The handlers get the manager back as an interface and reach
 * persistence, CDN certificates and diagnostics through it. Callbacks given to other components
 * hold the manager weakly, so a shared_ptr must own it before they are registered.
 */
#include "zorn_manager/CZornManager.h"

#include <memory>
#include <boost/any.hpp>
#include <functional>

#include "app/CommonInfoDispatcher.h"
#include "app/Persistence.h"
#include "common/RootCaContainerIdKey.h"
#include "diagnostics/DiagInterfaceImpl.h"
#include "platform/log/Logging.h"
#include "pnc_state/AuthentictimeMonitorSubjectIntf.h"
#include "zorn_manager/ContractsHandler.h"
#include "zorn_manager/FactoryResetsHandler.h"
#include "zorn_manager/FactoryState.h"
#include "zorn_manager/GeneralHandler.h"
#include "zorn_manager/RootCaHandler.h"
#include "zorn_manager/StatusHandler.h"
#include "zorn_manager/StatusHandlerWrapper.h"
#include "zorn_manager/UnknownRootcaHandler.h"
#include "zorn_manager/UtcDateTime.h"
#include "zorn_manager/VehCertsHandler.h"
#include "zorn_model/MergedServer.h"
#include "zorn_model/cdn/CCDNService.h"

namespace pnc::pnc_zorn::mngr {

using pnc::pnc_common::info_dispatcher::CommonInfoDispatcher;
using pnc::pnc_service::authentictime_monitor::AuthentictimeMonitorObserverIntf;
using pnc::pnc_service::authentictime_monitor::AuthentictimeMonitorSubjectIntf;
using pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType;
using pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf;
using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::pnc_utilities::COMMON_ROUTINE_ACTION_TYPE;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
using pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME;
namespace handlers = pnc::pnc_zorn::resource_handlers;

namespace {

// The status handler starts as null because its wrapper needs the merged server created in the
// same list. Filling it in afterwards lets the wrapper and the manager share one MergedServer
// instance.
CZornManager::Parts BuiltParts() {
    CZornManager::Parts parts{std::make_shared<pnc::pnc_zorn::cdn::CCDNService>(),
                              std::make_shared<pnc::pnc_zorn::merged_zorn::MergedServer>(),
                              std::make_shared<handlers::RootCaHandler>(),
                              std::make_shared<handlers::ContractsHandler>(),
                              std::make_shared<handlers::VehCertsHandler>(),
                              std::make_shared<handlers::GeneralHandler>(),
                              std::make_shared<handlers::UnknownRootcaHandler>(),
                              std::make_shared<handlers::FactoryResetsHandler>(),
                              nullptr};
    parts.statusHandler =
        std::make_shared<handlers::StatusHandler>(std::make_shared<handlers::StatusHandlerWrapper>(parts.mergedServer));
    return parts;
}

}  // namespace

CZornManager::CZornManager() : CZornManager(BuiltParts()) {}

// Takes ready-made collaborators, so a caller can supply its own set; the default constructor
// passes the one from BuiltParts. The state machine, persistence, validity timer and token
// interface are not among them and have to be set before InitComponentsFactory.
CZornManager::CZornManager(Parts parts)
    : m_logger(ara::log::CreateLogger("ZORN_MNG", "PnC Zorn manager")),
      m_cdn(std::move(parts.cdn)),
      m_merged_server(std::move(parts.mergedServer)),
      m_rootca_handler(std::move(parts.rootCaHandler)),
      m_contracts_handler(std::move(parts.contractsHandler)),
      m_vehcerts_handler(std::move(parts.vehCertsHandler)),
      m_general_handler(std::move(parts.generalHandler)),
      m_unknown_rootca_handler(std::move(parts.unknownRootcaHandler)),
      m_factory_reset_handler(std::move(parts.factoryResetHandler)),
      m_status_handler(std::move(parts.statusHandler)),
      m_standing_changes_retry(parts.standingChangesRetry) {}

// Only the contracts and certificates handler matters here; other kinds are ignored. An element
// that does not implement CCH_ManagerInterface makes the cast yield null, and that null replaces
// the earlier reference both here and in the factory reset handler.
void CZornManager::SetElementRef(PNC_ELEMENT_TYPE& kind, std::shared_ptr<CPnCFacadeElement> element) {
    if (kind != PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler) {
        return;
    }
    m_cch_mng = std::dynamic_pointer_cast<CCH_ManagerInterface>(element);
    m_factory_reset_handler->SetCCHInterface(m_cch_mng);
}

// Casts the component to the interface its kind calls for and stores it, passing it on to the
// handlers that need it. A component of the wrong type is not an error at this point: the cast
// gives null, and for required references AllReferencesPresent notices it later.
void CZornManager::SetComponentRef(PNC_COMPONENT_TYPE& kind, std::shared_ptr<CPnCFacadeComponent> component) {
    try {
        switch (kind) {
            case PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient:
                if (component) {
                    component->RegisterCallbackRoutine(
                        COMMON_ROUTINE_ACTION_TYPE::E_CRAT_UnknownRootCertificateReport,
                        std::function<UNKNOWN_ROOT_REPORT_OUTCOME(std::string&&, std::string&&, bool)>(
                            [manager = weak_from_this()](std::string&& evseId, std::string&& certificate, bool isV2g) {
                                // The component may outlive the manager. Once the manager is gone
                                // the lock gives null and the report is answered as not stored, so
                                // the caller still gets a valid outcome.
                                const auto self = manager.lock();
                                return self ? self->ProcessUnknownRootCertificate(std::move(evseId),
                                                                                  std::move(certificate), isV2g)
                                            : UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored;
                            }));
                }
                break;
            case PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC:
                m_state_machine = std::dynamic_pointer_cast<CStateMachinePnCIntf>(component);
                // With a null result the handlers are not told, so they keep whatever state
                // machine they were given before, while the manager's own reference is already
                // cleared.
                if (m_state_machine) {
                    m_vehcerts_handler->SetPNCStateMachineRef(m_state_machine);
                    m_general_handler->SetPNCStateMachineRef(m_state_machine);
                }
                break;
            case PNC_COMPONENT_TYPE::E_PNC_CT_Persistence: {
                const auto persistence =
                    std::dynamic_pointer_cast<pnc::pnc_service::pnc_service_persistence::Persistence>(component);
                m_persistence = persistence;
                // The writer is rebuilt with each new persistence so that it never works on a
                // replaced one. Without persistence it is null too, which PrivacyModeUpdate checks
                // before storing.
                m_privacy_values = persistence ? std::make_unique<PrivacyValueWriter>(persistence) : nullptr;
                m_factory_reset_handler->SetPersistence(persistence);
                break;
            }
            case PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface:
                m_diagnostics = std::dynamic_pointer_cast<pnc::diag::DiagInterfaceImpl>(component);
                if (m_diagnostics) {
                    m_vehcerts_handler->SetDiagRef(m_diagnostics);
                    m_unknown_rootca_handler->SetDiagRef(m_diagnostics);
                }
                break;
            case PNC_COMPONENT_TYPE::E_PNC_CT_ContainerHandler:
                m_container_handler = std::dynamic_pointer_cast<
                    pnc::pnc_service::pnc_service_container_handler::ContainerHandlerInterface>(component);
                break;
            case PNC_COMPONENT_TYPE::E_PNC_CT_ValidityCheckTimer:
                m_validity_timer = std::dynamic_pointer_cast<
                    pnc::pnc_service::pnc_validity_check_timer::ValidityCheckTimerSubjectInterface>(component);
                break;
            case PNC_COMPONENT_TYPE::E_PNC_CT_AuthentictimeMonitor:
                RegisterAuthentictimeObservers(component);
                break;
            default:
                break;
        }
    } catch (...) {
        // Nothing is rolled back here: a reference assigned before the exception stays set, and
        // the caller is not told of the failure except through the log.
        m_logger.LogInfo() << "CZornManager::SetComponentRef - EXCEPTION!";
    }
}

// Subscribes the vehicle certificate, status and contracts handlers to the event that authentic
// time has become available. The handlers come from the constructor's parts, so they can be
// registered before InitComponentsFactory has run.
void CZornManager::RegisterAuthentictimeObservers(const std::shared_ptr<CPnCFacadeComponent>& monitor) {
    if (!monitor || !m_vehcerts_handler || !m_status_handler || !m_contracts_handler) {
        m_logger.LogError() << "CZornManager::SetComponentRef: E_PNC_CT_AuthentictimeMonitor - observer registration "
                               "FAILED because some pointers are NULL!";
        return;
    }
    const auto subject = std::dynamic_pointer_cast<AuthentictimeMonitorSubjectIntf>(monitor);
    const auto vehicle = std::dynamic_pointer_cast<AuthentictimeMonitorObserverIntf>(m_vehcerts_handler);
    const auto status = std::dynamic_pointer_cast<AuthentictimeMonitorObserverIntf>(m_status_handler);
    const auto contracts = std::dynamic_pointer_cast<AuthentictimeMonitorObserverIntf>(m_contracts_handler);
    // All four casts are checked before the first registration, so one unsuitable object means
    // that no handler is registered, rather than only some of them.
    if (!subject || !vehicle || !status || !contracts) {
        m_logger.LogError() << "CZornManager::SetComponentRef: E_PNC_CT_AuthentictimeMonitor observer registration "
                               "FAILED!";
        return;
    }
    subject->RegisterObserver(EAuthentictimeEventType::EAuthentictimeEvent_Available, vehicle);
    m_logger.LogInfo() << "CZornManager::SetComponentRef: E_PNC_CT_AuthentictimeMonitor obs_Vehicle SUCCESFULLY "
                          "registered!";
    subject->RegisterObserver(EAuthentictimeEventType::EAuthentictimeEvent_Available, status);
    m_logger.LogInfo() << "CZornManager::SetComponentRef: E_PNC_CT_AuthentictimeMonitor obs_PncStatus SUCCESFULLY "
                          "registered!";
    subject->RegisterObserver(EAuthentictimeEventType::EAuthentictimeEvent_Available, contracts);
    m_logger.LogInfo() << "CZornManager::SetComponentRef: E_PNC_CT_AuthentictimeMonitor obs_Contracts SUCCESFULLY "
                          "registered!";
}

bool CZornManager::AllReferencesPresent() const {
    // Diagnostics and the container handler are left out on purpose of this condition:
    // initialisation goes ahead without them, and code that uses diagnostics has to test the
    // pointer itself.
    return m_cdn && m_factory_reset_handler && m_rootca_handler && m_state_machine && m_contracts_handler &&
           m_merged_server && m_cch_mng && m_vehcerts_handler && m_unknown_rootca_handler && m_persistence &&
           m_privacy_values && m_general_handler && m_status_handler && m_validity_timer;
}

// Does its work once. All required references must be set before the first call, because the done
// flag is also set when one is missing and later calls then return at once. Each handler receives
// its manager and resources before its own Init, and that order has to be kept when a handler is
// added.
void CZornManager::InitComponentsFactory() {
    if (m_factory_done) {
        return;
    }
    if (!AllReferencesPresent()) {
        m_logger.LogInfo() << "[Zorn_Mngr] ZornMng InitComponentsFactory FAILED.";
        m_factory_done = true;
        return;
    }
    m_logger.LogInfo() << "[Zorn_Mngr] inits comp.";

    m_cdn->SetManager(As<ZornMngrIntf_CDN>());
    m_cdn->StartServer();
    // The path is read after the server has been started and is kept for GetCDNAbsolutePath. The
    // certificates resource fetched next is shared by the root CA, contracts and vehicle
    // certificate handlers.
    m_cdn->GetServerAbsolutePath(m_cdn_path);
    const auto certificates = m_cdn->GetCertificatesResource();

    m_factory_reset_handler->SetManager(As<ZornMngrIntf_FRH>());
    m_factory_reset_handler->SetZornRefs(m_merged_server->GetFactoryResetsResource());
    m_factory_reset_handler->Init();

    m_rootca_handler->SetManager(As<ZornMngrIntf_RCA>());
    m_rootca_handler->SetRootCaRef(m_merged_server->GetRootCaContainer());
    m_rootca_handler->SetCdnCertsRef(certificates);
    m_rootca_handler->SetPncStateMachine(m_state_machine);
    m_rootca_handler->Init();

    m_contracts_handler->SetManager(As<ZornMngrIntf_CNTR>());
    m_contracts_handler->SetContractsRef(m_merged_server->GetContractsContainer());
    m_contracts_handler->SetCchManagerHandler(m_cch_mng);
    m_contracts_handler->SetCdnCertsRef(certificates);
    m_contracts_handler->SetPncStateMachine(m_state_machine);
    m_contracts_handler->Init();

    m_vehcerts_handler->SetManager(As<ZornMngrIntf_VEH>());
    m_vehcerts_handler->SetVehicleCertsRef(m_merged_server->GetVehicleCertsContainer());
    m_vehcerts_handler->SetCdnCertsRef(certificates);
    m_vehcerts_handler->Init();

    m_unknown_rootca_handler->SetManager(As<ZornMngrIntf_UNKN>());
    m_unknown_rootca_handler->SetUnknownRootCaRef(m_merged_server->GetUnknownRootCaResource());
    m_unknown_rootca_handler->Init();

    const auto switchValues = m_persistence->GetSwitchControlValues();
    boost::any answer;
    // Privacy mode counts as on unless the dispatcher answers otherwise. If it answers false, the
    // general handler starts with false; if it gives no answer, it starts with true. The cast
    // expects a plain bool and throws on another type.
    bool privacyMode = true;
    if (CommonInfoDispatcher::instance().GetInfoData(answer, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode)) {
        privacyMode = boost::any_cast<bool>(answer);
    } else {
        m_logger.LogInfo() << "Failed to get privacy mode from common info dispatcher. Setting default value - true.";
    }
    m_general_handler->SetManager(As<ZornMngrIntf_GEN>());
    m_general_handler->SetZornRefs(m_merged_server->GetSwitchControlsRef(), m_merged_server->GetSwitchIndicationsRef());
    m_general_handler->Init(switchValues, privacyMode);

    // Both state machine callbacks lock a weak reference first, so a state change reported after
    // the manager's destruction does nothing. They are registered after the general handler's
    // Init, since they go straight to that handler.
    m_state_machine->RegisterCallBackFncFor_CurrentStateChanged(
        [manager = weak_from_this()](const CStateMachinePnCIntf::ESMPncStateType& state) {
            if (const auto self = manager.lock()) {
                self->m_general_handler->UpdateAvailabilityStateCallback(state);
            }
        });
    m_state_machine->RegisterCallBackFncFor_ActiveTypeAtrbChanged(
        [manager = weak_from_this()](const CStateMachinePnCIntf::ESMPncActivationTypeAttribute& activation) {
            if (const auto self = manager.lock()) {
                self->m_general_handler->UpdateActivationStateCallback(activation);
            }
        });

    m_status_handler->SetCCHManagerHandler(m_cch_mng);
    m_status_handler->Init();

    m_logger.LogInfo() << "[Zorn_Mngr] References to cdn and cert_admin set.";
    m_logger.LogInfo() << "[Zorn_Mngr] Checking if contracts or vehicle cert exist";
    // Sets the factory default field from the token's present state before the merged server
    // starts, so the field is already filled in when clients can first reach it.
    FactoryResetCheck();

    // Started last of the two servers, once every handler has been given its resources and
    // initialised.
    m_merged_server->StartServer();

    // A refused registration is only logged. Initialisation still counts as successful, and the
    // manager then works without being an observer of the timer.
    if (m_validity_timer->RegisterObs(As<pnc::pnc_service::pnc_validity_check_timer::IValidityTimerObserver>())) {
        m_logger.LogInfo() << "[Zorn_Mngr] ZornMng register on ValidityTimerCheck observer SUCCESSFULLY.";
    } else {
        m_logger.LogInfo() << "[Zorn_Mngr] ZornMng register on ValidityTimerCheck observer FAILED.";
    }
    m_logger.LogInfo() << "[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY.";
    m_factory_done = true;
}

// Clears the listed diagnostic failure causes, so that a new run does not begin with causes
// reported earlier, and then creates the follower. The running flag makes repeated calls harmless
// and is what allows Stop to act.
void CZornManager::Run() {
    if (m_running) {
        return;
    }
    if (m_diagnostics) {
        m_diagnostics->ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate();
        m_diagnostics->ResetPncCauseFailureGenericCommunicationErrorRevokeContract();
        m_diagnostics->ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush();
        m_diagnostics->ResetPncCauseFailureAdaptiveServiceRegistryNotReached();
        m_diagnostics->ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable();
        m_diagnostics->ResetPncCauseFailureAdaptiveDatabusServiceImplausible();
        m_diagnostics->ResetPncCauseFailureDeletionOfRequestedContract();
        m_diagnostics->ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates();
        m_diagnostics->ResetPncCauseFailureRootCertifContaineOutdated();
        m_diagnostics->ResetPncCauseFailureDeletionVehicleKeyPair();
        m_diagnostics->ResetPncCauseFailureInstallationContract();
    } else {
        m_logger.LogInfo() << "[Zorn_Mngr] ZornMng Run FAILED.";
    }
    // The follower gets the retry setting from the constructor's parts and calls
    // FollowStandingChanges through a weak reference, so it does not keep alive the manager that
    // owns it. A strong reference would form a cycle.
    m_standing_changes = std::make_unique<StandingChangesFollower>(
        m_standing_changes_retry, [manager = weak_from_this()] {
            if (const auto self = manager.lock()) {
                self->FollowStandingChanges();
            }
        });
    m_running = true;
}

// Acts only after Run, since it returns at once while the running flag is false. The order
// matters: the follower goes first, then the servers, then the handlers, so that work is cut off
// at its sources before the handlers stop.
void CZornManager::Stop() {
    if (!m_running) {
        return;
    }
    // FollowStandingChanges publishes through the handlers and may post to the state machine, so
    // its trigger is removed before the servers go down.
    m_standing_changes.reset();
    m_cdn->StopServer();
    m_merged_server->StopServer();
    m_vehcerts_handler->Stop();
    // After the servers: no client update starts a follow-up any more.
    m_unknown_rootca_handler->Stop();
    if (m_validity_timer) {
        m_validity_timer->UnregisterObs(As<pnc::pnc_service::pnc_validity_check_timer::IValidityTimerObserver>());
    } else {
        m_logger.LogError() << "CZornManager::Stop: ValidityTimerCheck pointer is NULL";
    }
    m_running = false;
}

// Entry point for the callback registered in SetComponentRef. Both strings are moved into the
// record, so the caller must not rely on their contents afterwards. The outcome is the one the
// unknown root CA handler reports.
UNKNOWN_ROOT_REPORT_OUTCOME CZornManager::ProcessUnknownRootCertificate(std::string&& evseId,
                                                                        std::string&& certificate, bool isV2g) {
    m_logger.LogInfo() << "[Zorn_Mngr] UCR: START callback";
    if (!m_unknown_rootca_handler) {
        return UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored;
    }
    // The flag selects between two certificate types: true gives V2G_ROOT, false gives PE_ROOT.
    pnc::pnc_service::ucr::CertificateData data{
        std::move(evseId), std::move(certificate),
        isV2g ? pnc::pnc_service::ucr::CertificateType::V2G_ROOT : pnc::pnc_service::ucr::CertificateType::PE_ROOT};
    return m_unknown_rootca_handler->report_unknown_root_cert(data);
}

// Returns a pointer that stays owned by the manager, or null after logging which operation needed
// it. Callers test the result, which keeps the log text in one place and makes diagnostics
// optional.
pnc::diag::DiagInterface* CZornManager::Diag(const char* operation) const {
    if (!m_diagnostics) {
        m_logger.LogError() << "[Zorn_Mngr] " << operation << ": DiagInterfaceImpl pointer is NULL";
    }
    return m_diagnostics.get();
}

// Works like Diag, but for persistence: the name of the operation goes into the log and null is
// returned when no persistence is set.
pnc::pnc_service::pnc_service_persistence::Persistence_ZornMngr_Interface* CZornManager::KeyValueStore(
    const char* operation) const {
    if (!m_persistence) {
        m_logger.LogError() << "CZornManager::" << operation << ": Persistance pointer is NULL";
    }
    return m_persistence.get();
}

// False means either that persistence is missing or that the store refused the pair; only the
// first case is logged here.
bool CZornManager::SaveData(std::string key, std::string value) {
    auto* store = KeyValueStore("SaveData");
    return store != nullptr && store->SaveKeyValue(std::move(key), std::move(value));
}

// When persistence is missing the result is false and value is left as the caller passed it.
bool CZornManager::GetData(const std::string& key, std::string& value) const {
    auto* store = KeyValueStore("GetData");
    return store != nullptr && store->GetKeyValue(key, value);
}

void CZornManager::RemovePersistencyKeyValue(const std::string& key) {
    if (auto* store = KeyValueStore("RemovePersistencyKeyValue")) {
        store->RemoveKeyValue(key);
    }
}

// Requires the CDN part to be present, as do the other CDN calls below; none of them checks the
// pointer.
std::shared_ptr<pnc::pnc_zorn::cdn::custom::Certificate> CZornManager::GetCertificateFromCdn(const std::string& uri) {
    return m_cdn->GetCertificate(uri);
}

std::shared_ptr<pnc::pnc_zorn::cdn::custom::Certificate> CZornManager::GetCertificate(const std::string& uri) {
    return GetCertificateFromCdn(uri);
}

std::string CZornManager::StoreCertificateToCdn(const std::string& bytes) { return m_cdn->StoreCertificate(bytes); }

void CZornManager::DeleteCertificateFromCdn(ara::rest::Uuid uuid) {
    m_logger.LogInfo() << "[Zorn_Mngr]DeleteCertificateFromCdn entered";
    m_cdn->DeleteCertificate(uuid);
}

std::shared_ptr<ZornServer> CZornManager::GetZornServer() { return m_merged_server->GetZorn(); }

// Gives out the copy taken in InitComponentsFactory without asking the CDN again, so the path is
// meaningful only after that call has succeeded.
void CZornManager::GetCDNAbsolutePath(std::string& path) const { path = m_cdn_path; }

void CZornManager::RootCa_DiagErr_Reset() {
    if (auto* diag = Diag("RootCa_DiagErr_Reset")) {
        diag->ResetPncCauseFailureInstallationRootCertificateContainerErrors();
    }
}

void CZornManager::Contract_DiagErr_Reset() {
    if (auto* diag = Diag("Contract_DiagErr_Reset")) {
        diag->ResetPncCauseFailureInstallationContract();
    }
}

// One method both raises and clears the error: true reports ERROR_ACTIVE, false reports
// ERROR_NOT_ACTIVE.
void CZornManager::Contract_DiagErr_InvalidContractMemoryIndex(bool active) {
    if (auto* diag = Diag("Contract_DiagErr_InvalidContractMemoryIndex")) {
        diag->SetFailureInstallationContractFailedInvalidContractMemoryIndex(
            active ? pnc::diag::DiagInterface::ERROR_STATUS::ERROR_ACTIVE
                   : pnc::diag::DiagInterface::ERROR_STATUS::ERROR_NOT_ACTIVE);
    }
}

void CZornManager::Update() { m_vehcerts_handler->Update(); }

// Succeeds only if the token holds a root CA certificate and persistence knows the container's id.
// If the token has none, persistence is not asked and containerId stays unchanged. Missing
// persistence leads to the same log message as a missing token interface.
bool CZornManager::RootCA_PresentInTEE(std::string& containerId) {
    if (!m_cch_mng || !m_persistence) {
        m_logger.LogInfo() << "[Zorn_Mngr]TEEExist_AtLeastOneRootCACertificatesInstalled_V2G_PE m_cch_mng = nullptr";
        return false;
    }
    if (!m_cch_mng->TEEExist_AtLeastOneRootCACertificatesInstalled_V2G_PE()) {
        return false;
    }
    return m_persistence->GetKeyValue(pnc::pnc_utilities::kRootCaContainerIdKey, containerId);
}

// The general handler is updated first and regardless of persistence. Without a writer the new
// mode still takes effect there, but it is not stored and an error is logged.
void CZornManager::PrivacyModeUpdate(bool pr_mode) {
    m_general_handler->SetPrivacyMode(pr_mode);
    if (m_privacy_values) {
        m_privacy_values->Store(pr_mode);
    } else {
        m_logger.LogError() << "CZornManager::PrivacyModeUpdate: Persistance pointer is NULL";
    }
}

// Dereferences the token interface without a test, so it must be set beforehand; FactoryResetCheck
// makes sure of that before it calls.
bool CZornManager::VerifyFactoryResetConditions() const { return InFactoryState(*m_cch_mng); }

// Lets the published elements follow token changes that were left over from earlier. Returns true
// only if there were such changes and they were handed to the factory reset handler; a missing
// token interface and an empty result both give false.
bool CZornManager::FollowLeftoverChanges(const std::shared_ptr<zorn::BaseXObject>& changingContract,
                                         bool byVehicleRoad) {
    using Store = pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ImplementationInterface;
    if (!m_cch_mng) {
        return false;
    }
    const auto changed = m_cch_mng->TakeLeftoverChanges();
    if (changed.empty()) {
        return false;
    }
    m_logger.LogWarn() << "[Zorn_Mngr] Leftover token changes carried out before this change altered credentials: "
                          "their elements follow the token";
    // The set of changed groups becomes two flags. If it holds only E_PADBT_Contracts, the handler
    // receives true for contracts and false for vehicle data, followed by the caller's contract
    // and road flag unchanged.
    m_factory_reset_handler->FollowLeftoverRemovals(
        {changed.count(Store::E_PADBT_Contracts) != 0, changed.count(Store::E_PADBT_VehicleData) != 0,
         changingContract, byVehicleRoad});
    return true;
}

// Called by the follower created in Run. It completes standing token changes and then refreshes
// what is published, but only if something was actually finished or left over.
void CZornManager::FollowStandingChanges() {
    if (!m_cch_mng) {
        return;
    }
    const bool finished = m_cch_mng->FinishStandingChanges();
    // FollowLeftoverChanges has to be the left operand. If finished were tested first, a true
    // value would end the evaluation and the leftover changes would not be followed. With finished
    // false and leftovers found, the refresh below still takes place.
    if (!FollowLeftoverChanges(nullptr, false) && !finished) {
        return;
    }
    m_logger.LogWarn() << "[Zorn_Mngr] Token changes that stood under their records are carried out: the elements "
                          "follow the token";
    // What each change publishes when it is carried out at once, and what a
    // start shows of the token.
    m_contracts_handler->ShowInstalledContracts();
    ShowUsableContracts();
    m_rootca_handler->ShowInstalledContainer();
    m_vehcerts_handler->ShowInstalledCertificate();
    // Contracts, root CA and vehicle certificates may all have changed above, so the factory
    // default field is worked out again.
    FactoryResetCheck();
    // The state machine computes the feature's availability again from every
    // credential group, as at its cyclic check.
    if (m_state_machine) {
        m_state_machine->ProcessEvent(std::make_unique<CStateMachinePnCIntf::ExternalEvent>(
            CStateMachinePnCIntf::ESMPncExternalEvent::ESMPncExtEvent_CrtAvailabilityCyclicCheck));
    }
}

// Computes the factory state anew from the token on each call instead of keeping it, so it can be
// repeated whenever credentials have changed. If a reference is missing, the field keeps its
// former value.
void CZornManager::FactoryResetCheck() {
    if (!m_factory_reset_handler || !m_cch_mng) {
        m_logger.LogInfo() << "[Zorn_Mngr] CZornManager::FactoryResetCheck() FAILED";
        return;
    }
    const bool factoryDefault = VerifyFactoryResetConditions();
    m_factory_reset_handler->SetIsFactoryDefault(factoryDefault);
    m_logger.LogInfo() << "[Zorn_Mngr] Updated fact_default field to " << factoryDefault;
}

// Always returns a date: when UtcDateTime yields nothing for the given time, the result is
// midnight on 1 January 1900 with offset +00:00. Callers get no other sign that the conversion
// failed.
zorn::format::DateTime CZornManager::timePoint_To_ZornDateTime(
    const std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>& time) {
    const auto converted = UtcDateTime(time);
    return converted ? *converted : zorn::format::DateTime(1900, 1, 1, 0, 0, 0, 0, "+00:00");
}

}  // namespace pnc::pnc_zorn::mngr
