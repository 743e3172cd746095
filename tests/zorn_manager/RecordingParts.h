/*
 * Lets a test run a zorn manager against doubles and read back, as one ordered list of text lines,
 * how the manager set up and drove them. RecordingManagerParts builds the parts the manager owns
 * around a single shared Journal, so calls to different parts interleave there in the order they
 * came. The handler doubles do no work beyond writing an entry; the CDN double does keep
 * certificates in memory, and the merged server double gives out elements of a real ZornServer.
 * The timer, the monitor and the diagnostics are made separately and must be given the same
 * Journal if their entries are to line up with the rest.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CPnCFacadeComponent.h"
#include "pnc_state/AuthentictimeMonitorSubjectIntf.h"
#include "pnc_state/ValidityCheckTimerSubjectInterface.h"
#include "tests/common/Journal.h"
#include "tests/zorn_manager/VehicleDiagnostics.h"
#include "zorn_manager/CZornManager.h"
#include "zorn_model/cdn/CCDNServiceInterface.h"
#include "zorn_model/cdn/Certificate.h"
#include "zorn_model/cdn/Certificates.h"

// Recording stand-ins for what the zorn manager owns and is handed: each
// notes every call it gets, in order, in one journal.
namespace pnc::test {

using Manager = pnc_zorn::mngr::CZornManager;

// Setup, server and deletion calls go to the journal, while storing and looking up certificates
// works on a map in memory and leaves no entry. A test can therefore expect a fixed list of lines
// however many certificates are stored or fetched.
class RecordingCdn : public pnc_zorn::cdn::CCDNServiceInterface {
public:
    explicit RecordingCdn(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}

    // A store that takes nothing: every StoreCertificate answers no location.
    bool refuses = false;

    // Gives out the one resource made with this object, so repeated calls return the same pointer.
    std::shared_ptr<zorn::server::cdn::Certificates> GetCertificatesResource() const override { return m_resource; }
    void SetManager(std::shared_ptr<pnc_zorn::mngr::ZornMngrIntf_CDN>) override { m_journal->Add("cdn SetManager"); }
    void StartServer() override { m_journal->Add("cdn StartServer"); }
    // The answer goes into the caller's string and replaces what it held. It is a constant and
    // does not depend on StartServer having been called.
    void GetServerAbsolutePath(std::string& path) const override {
        m_journal->Add("cdn GetServerAbsolutePath");
        path = "http://127.0.0.1:8301/";
    }
    void StopServer() override { m_journal->Add("cdn StopServer"); }
    // The key is the exact string StoreCertificate returned. An unknown URI, the empty one of a
    // refused store included, gives a null pointer and no exception.
    std::shared_ptr<pnc_zorn::cdn::custom::Certificate> GetCertificate(const std::string& uri) override {
        const auto found = m_stored.find(uri);
        return found != m_stored.end() ? found->second : nullptr;
    }
    // Only the request is noted. m_stored is left alone, so GetCertificate still finds a
    // certificate after its deletion was asked for; a test checks the deletion by the journal
    // line.
    void DeleteCertificate(ara::rest::Uuid uuid) override {
        m_journal->Add("cdn DeleteCertificate " + uuid.ToString());
    }
    // With `refuses` set the answer is an empty string, and nothing is created or kept. The flag
    // is read on each call, so a test can switch it between two stores; certificates stored before
    // remain available.
    std::string StoreCertificate(const std::string& bytes) override {
        if (refuses) {
            return {};
        }
        // The UUID is random, so a test cannot write the location down beforehand and has to use
        // the URI this method returns.
        const auto certificate =
            pnc_zorn::cdn::custom::Certificate::Make("CustomCertificate", ara::rest::Uuid::MakeV4());
        certificate->SetBinaryData(bytes);
        const std::string uri = certificate->GetUri().ToString();
        // The map shares ownership, so a certificate lives at least as long as this double, even
        // when the caller drops its pointer.
        m_stored[uri] = certificate;
        return uri;
    }

private:
    std::shared_ptr<Journal> m_journal;
    // Separate from m_stored: StoreCertificate puts nothing in here, so this resource does not
    // show what has been stored.
    std::shared_ptr<zorn::server::cdn::Certificates> m_resource = std::make_shared<zorn::server::cdn::Certificates>();
    std::map<std::string, std::shared_ptr<pnc_zorn::cdn::custom::Certificate>> m_stored;
};

// The real service tree, never served.
class RecordingMergedServer : public pnc_zorn::merged_zorn::MergedServerInterface {
public:
    // m_zorn has a default initializer, which runs before this body, so the tree exists when
    // InitServices is called. Doing it here means that the services are set up before anyone can
    // ask this object for an element.
    explicit RecordingMergedServer(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {
        m_zorn->InitServices();
    }

    // This getter and those below read from the one tree in m_zorn and write no entry. What a
    // handler under test changes through them can be looked at through GetZorn.
    std::shared_ptr<ZornServer::Resets> GetFactoryResetsResource() override { return m_zorn->GetFactoryResetResets(); }
    std::shared_ptr<ZornServer::PncRootCaCertificateContainers> GetRootCaContainer() override {
        return m_zorn->GetPlugAndChargeCertificateAdministrationPncRootCaCertificateContainers();
    }
    std::shared_ptr<ZornServer::PncContracts> GetContractsContainer() override {
        return m_zorn->GetPlugAndChargeCertificateAdministrationPncContracts();
    }
    std::shared_ptr<ZornServer::PncVehicleCertificates> GetVehicleCertsContainer() override {
        return m_zorn->GetPlugAndChargeCertificateAdministrationPncVehicleCertificates();
    }
    std::shared_ptr<ZornServer::UnknownRootCaCertificates> GetUnknownRootCaResource() override {
        return m_zorn->GetPlugAndChargeCertificateAdministrationUnknownRootCaCertificates();
    }
    std::shared_ptr<ZornServer::SwitchControls> GetSwitchControlsRef() override {
        return m_zorn->GetPlugAndChargeCertificateAdministrationSwitchControls();
    }
    std::shared_ptr<ZornServer::SwitchIndications> GetSwitchIndicationsRef() override {
        return m_zorn->GetPlugAndChargeCertificateAdministrationSwitchIndications();
    }
    std::shared_ptr<ZornServer> GetZorn() const override { return m_zorn; }
    std::shared_ptr<ZornServer::PncStatus> GetPncStatusRef() override {
        return m_zorn->GetPlugAndChargeCertificateAdministrationPncStatus();
    }
    // The CDN double notes a StartServer too; the prefix tells the two servers apart in the shared
    // journal, so their order can be checked.
    void StartServer() override { m_journal->Add("merged StartServer"); }
    void StopServer() override { m_journal->Add("merged StopServer"); }

private:
    std::shared_ptr<Journal> m_journal;
    std::shared_ptr<ZornServer> m_zorn = std::make_shared<ZornServer>("pnc_zorn", "pnc_zorn_conf.json");
};

// Base of the recording handlers: notes "<name> <operation>".
class RecordingHandler {
public:
    // The name becomes the prefix of every entry of the derived handler, so it must differ between
    // handlers for a test to tell their equally named calls apart.
    RecordingHandler(std::string name, std::shared_ptr<Journal> journal)
        : m_name(std::move(name)), m_journal(std::move(journal)) {}

protected:
    // Joins name and operation with one space: "RCA" and "Init" give "RCA Init". Tests that
    // compare entries as text depend on this exact form. It can be const because only the Journal
    // behind the pointer changes.
    void Note(const std::string& operation) const { m_journal->Add(m_name + " " + operation); }

private:
    std::string m_name;
    std::shared_ptr<Journal> m_journal;
};

// Those that the authentic-time monitor tells.
class RecordingTimeObserver : public pnc_service::authentictime_monitor::AuthentictimeMonitorObserverIntf {
public:
    // Time updates are swallowed without an entry, so they cannot disturb a list of expected
    // lines.
    void AuthentictimeMonitorUpdate(pnc_service::authentictime_monitor::EAuthentictimeEventType) override {}
};

// RecordingHandler is a private base here and in the other handlers: Note serves the class itself
// and is not offered to the outside.
class RecordingFactoryResetHandler : public pnc_zorn::resource_handlers::FactoryResetHandlerInterface,
                                     RecordingHandler {
public:
    explicit RecordingFactoryResetHandler(std::shared_ptr<Journal> journal) : RecordingHandler("FRH", journal) {}
    void SetManager(std::shared_ptr<pnc_zorn::mngr::ZornMngrIntf_FRH>) override { Note("SetManager"); }
    // Tells a null pointer from a set one: null gives "FRH SetZornRefs empty", anything else "FRH
    // SetZornRefs". The std::string is needed, since two character pointers cannot be added.
    // SetCCHInterface and SetPersistence work the same way.
    void SetZornRefs(std::shared_ptr<ZornServer::Resets> resets) override {
        Note(std::string("SetZornRefs") + (resets ? "" : " empty"));
    }
    void SetIsFactoryDefault(bool value) override {
        Note(std::string("SetIsFactoryDefault ") + (value ? "true" : "false"));
    }
    void SetCCHInterface(std::shared_ptr<Manager::CCH_ManagerInterface> cch) override {
        Note(std::string("SetCCHInterface") + (cch ? "" : " empty"));
    }
    void SetPersistence(
        std::shared_ptr<pnc_service::pnc_service_persistence::PersistenceIntf_FRH> persistence) override {
        Note(std::string("SetPersistence") + (persistence ? "" : " empty"));
    }
    void Init() override { Note("Init"); }
    // The argument is neither kept nor used; the entry shows only that the call was made.
    void FollowLeftoverRemovals(const LeftoverRemovals&) override { Note("FollowLeftoverRemovals"); }
};

// The setters leave their arguments unnamed and unused, so a null pointer and a real one give the
// same entry. A test that must tell them apart needs an entry like those of the factory reset
// handler.
class RecordingRootCaHandler : public pnc_zorn::resource_handlers::RootCaHandlerInterface, RecordingHandler {
public:
    explicit RecordingRootCaHandler(std::shared_ptr<Journal> journal) : RecordingHandler("RCA", journal) {}
    void SetManager(std::shared_ptr<pnc_zorn::mngr::ZornMngrIntf_RCA>) override { Note("SetManager"); }
    void SetRootCaRef(std::shared_ptr<ZornServer::PncRootCaCertificateContainers>) override { Note("SetRootCaRef"); }
    void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates>) override { Note("SetCdnCertsRef"); }
    void SetPncStateMachine(std::shared_ptr<pnc_service::pnc_sm_pnc::CStateMachinePnCIntf>) override {
        Note("SetPncStateMachine");
    }
    void Init() override { Note("Init"); }
    void ShowInstalledContainer() override { Note("ShowInstalledContainer"); }
};

// RecordingTimeObserver is a public base, so a pointer to this double can be converted to the
// observer type and handed to a monitor. The vehicle certificate and status handlers do the same.
class RecordingContractsHandler : public pnc_zorn::resource_handlers::ContractHandlerInterface,
                                  public RecordingTimeObserver,
                                  RecordingHandler {
public:
    explicit RecordingContractsHandler(std::shared_ptr<Journal> journal) : RecordingHandler("CNTR", journal) {}
    void SetManager(std::shared_ptr<pnc_zorn::mngr::ZornMngrIntf_CNTR>) override { Note("SetManager"); }
    void SetContractsRef(std::shared_ptr<ZornServer::PncContracts>) override { Note("SetContractsRef"); }
    void SetCchManagerHandler(std::shared_ptr<Manager::CCH_ManagerInterface>) override { Note("SetCchManagerHandler"); }
    void Init() override { Note("Init"); }
    void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates>) override { Note("SetCdnCertsRef"); }
    void SetPncStateMachine(std::shared_ptr<pnc_service::pnc_sm_pnc::CStateMachinePnCIntf>) override {
        Note("SetPncStateMachine");
    }
    // Writes no contract element, so the service tree stays as it was.
    void ShowInstalledContracts() override { Note("ShowInstalledContracts"); }
};

class RecordingVehCertsHandler : public pnc_zorn::resource_handlers::VehCertsHandlerInterface,
                                 public RecordingTimeObserver,
                                 RecordingHandler {
public:
    explicit RecordingVehCertsHandler(std::shared_ptr<Journal> journal) : RecordingHandler("VEH", journal) {}
    void SetDiagRef(std::shared_ptr<diag::DiagInterface>) override { Note("SetDiagRef"); }
    void SetManager(std::shared_ptr<pnc_zorn::mngr::ZornMngrIntf_VEH>) override { Note("SetManager"); }
    void SetPNCStateMachineRef(std::shared_ptr<pnc_service::pnc_sm_pnc::CStateMachinePnCIntf>) override {
        Note("SetPNCStateMachineRef");
    }
    void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates>) override { Note("SetCdnCertsRef"); }
    void SetVehicleCertsRef(std::shared_ptr<ZornServer::PncVehicleCertificates>) override {
        Note("SetVehicleCertsRef");
    }
    void Update() override { Note("Update"); }
    void Init() override { Note("Init"); }
    // The reference is not const, but the double only reads it. The text is appended as it is, so
    // an empty state leaves an entry ending in a space.
    void UpdatePNCVehCertifState(std::string& state) override { Note("UpdatePNCVehCertifState " + state); }
    void UpdatePNCVehCertifSigningRequestRef(std::string& reference) override {
        Note("UpdatePNCVehCertifSigningRequestRef " + reference);
    }
    void Stop() override { Note("Stop"); }
    void FactoryReset() override { Note("FactoryReset"); }
    void ShowInstalledCertificate() override { Note("ShowInstalledCertificate"); }
};

class RecordingGeneralHandler : public pnc_zorn::resource_handlers::GeneralHandlerInterface, RecordingHandler {
public:
    explicit RecordingGeneralHandler(std::shared_ptr<Journal> journal) : RecordingHandler("GEN", journal) {}
    void SetManager(std::shared_ptr<pnc_zorn::mngr::ZornMngrIntf_GEN>) override { Note("SetManager"); }
    void SetZornRefs(std::shared_ptr<ZornServer::SwitchControls>,
                     std::shared_ptr<ZornServer::SwitchIndications>) override {
        Note("SetZornRefs");
    }
    // The state is noted as the number of its enumerator, here and for the activation below.
    // Reordering or inserting enumerators therefore changes the lines a test expects.
    void UpdateAvailabilityStateCallback(const ESMPncStateType& state) override {
        Note("UpdateAvailabilityStateCallback " + std::to_string(static_cast<int>(state)));
    }
    void UpdateActivationStateCallback(const ESMPncActivationTypeAttribute& activation) override {
        Note("UpdateActivationStateCallback " + std::to_string(static_cast<int>(activation)));
    }
    void activatePlugAndCharge() override { Note("activatePlugAndCharge"); }
    // The values {"a", ""} with privacy on give "GEN Init 'a' '' privacy on", and an empty list
    // with privacy off gives "GEN Init privacy off". The quotes keep an empty value visible and
    // show where each one ends.
    void Init(std::vector<std::string> values, bool privacyMode) override {
        std::string text = "Init";
        for (const auto& value : values) {
            text += " '" + value + "'";
        }
        Note(text + (privacyMode ? " privacy on" : " privacy off"));
    }
    void SetPNCStateMachineRef(std::shared_ptr<pnc_service::pnc_sm_pnc::CStateMachinePnCIntf>) override {
        Note("SetPNCStateMachineRef");
    }
    void SetPrivacyMode(bool privacyMode) override {
        Note(std::string("SetPrivacyMode ") + (privacyMode ? "true" : "false"));
    }
};

class RecordingUnknownRootcaHandler : public pnc_zorn::resource_handlers::UnknownRootcaHandlerInterface,
                                      RecordingHandler {
public:
    explicit RecordingUnknownRootcaHandler(std::shared_ptr<Journal> journal) : RecordingHandler("UNKN", journal) {}
    void SetDiagRef(std::shared_ptr<diag::DiagInterface>) override { Note("SetDiagRef"); }
    void SetManager(std::shared_ptr<pnc_zorn::mngr::ZornMngrIntf_UNKN>) override { Note("SetManager"); }
    void SetUnknownRootCaRef(std::shared_ptr<ZornServer::UnknownRootCaCertificates>) override {
        Note("SetUnknownRootCaRef");
    }
    void Init() override { Note("Init"); }
    // Evseid "E1", cert "C1" and a type of value 2 give "UNKN report E1 C1 2". The answer is the
    // stored outcome whatever the data, so this double cannot drive a caller through its handling
    // of another outcome.
    pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME report_unknown_root_cert(
        pnc_service::ucr::CertificateData& data) override {
        Note("report " + data.evseid + " " + data.cert + " " + std::to_string(static_cast<int>(data.type)));
        return pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Stored;
    }
    void Stop() override { Note("Stop"); }
};

class RecordingStatusHandler : public pnc_zorn::resource_handlers::StatusHandlerInterface,
                               public RecordingTimeObserver,
                               RecordingHandler {
public:
    explicit RecordingStatusHandler(std::shared_ptr<Journal> journal) : RecordingHandler("STATUS", journal) {}
    void SetCCHManagerHandler(std::shared_ptr<Manager::CCH_ManagerInterface>) override { Note("SetCCHManagerHandler"); }
    void Init() override { Note("Init"); }
};

// An adapter client stands for any component that takes routines.
class RoutineHolder : public CPnCFacadeComponent {
public:
    // Left empty, so the object brings in no components through this call; the timer and the
    // monitor below do the same.
    void InitComponentsFactory() override {}
};

// The validity-check timer: RegisterObs answers `accepts`.
class RecordingValidityTimer : public CPnCFacadeComponent,
                               public pnc_service::pnc_validity_check_timer::ValidityCheckTimerSubjectInterface {
public:
    explicit RecordingValidityTimer(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}
    // Read at each registration, so a test can change it between two calls.
    bool accepts = true;
    void InitComponentsFactory() override {}
    // The entry is written before the answer, so a refused registration is noted too. The observer
    // is not kept, and no timer event ever reaches it from here.
    bool RegisterObs(std::shared_ptr<pnc_service::pnc_validity_check_timer::IValidityTimerObserver>) override {
        m_journal->Add("timer RegisterObs");
        return accepts;
    }
    void UnregisterObs(std::shared_ptr<pnc_service::pnc_validity_check_timer::IValidityTimerObserver>) override {
        m_journal->Add("timer UnregisterObs");
    }

private:
    std::shared_ptr<Journal> m_journal;
};

class RecordingAuthentictimeMonitor : public CPnCFacadeComponent,
                                      public pnc_service::authentictime_monitor::AuthentictimeMonitorSubjectIntf {
public:
    using Observer = std::shared_ptr<pnc_service::authentictime_monitor::AuthentictimeMonitorObserverIntf>;
    using EventType = pnc_service::authentictime_monitor::EAuthentictimeEventType;
    explicit RecordingAuthentictimeMonitor(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}
    void InitComponentsFactory() override {}
    // Only the event type is noted, as a number, and not who registered: two observers for one
    // type leave two equal lines. The observer is not kept, so it is never told anything.
    void RegisterObserver(EventType type, Observer) override {
        m_journal->Add("monitor RegisterObserver " + std::to_string(static_cast<int>(type)));
    }
    // Unlike the timer's, the monitor's unregister calls leave no entry, so the journal cannot
    // show whether they happened.
    void UnregisterObserver(EventType, Observer) override {}
    void UnregisterObserver(Observer) override {}
    void UnregisterObservers() override {}

private:
    std::shared_ptr<Journal> m_journal;
};

// The real diagnostics class, noting the resetters and setters the manager
// calls, and those of the vehicle certificate handler.
class RecordingDiagnostics : public VehicleDiagnostics {
public:
    // The base is initialized before the member, so it takes its copy of the pointer while
    // `journal` is still full; the move afterwards empties only the parameter. Both then write to
    // the same Journal.
    explicit RecordingDiagnostics(std::shared_ptr<Journal> journal)
        : VehicleDiagnostics(journal), m_journal(std::move(journal)) {}

// The method name is turned into text, so the entry is "diag " followed by the full name. The
// generated body replaces the inherited one and does not call it. Because of `override`, a name
// the base does not declare as virtual fails to compile.
#define PNC_RECORD_RESET(Name) \
    void Name() override { m_journal->Add("diag " #Name); }
    // The setters after these resetters are noted by the short label given with them and the
    // status number: InvalidCPSChain with a status of value 1 gives "diag InvalidCPSChain 1". The
    // labels must stay distinct; the prefix RootCa separates the container's InvalidSignature and
    // InstallationGeneric from those of a contract.
    PNC_RECORD_RESET(ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate)
    PNC_RECORD_RESET(ResetPncCauseFailureGenericCommunicationErrorRevokeContract)
    PNC_RECORD_RESET(ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush)
    PNC_RECORD_RESET(ResetPncCauseFailureAdaptiveServiceRegistryNotReached)
    PNC_RECORD_RESET(ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable)
    PNC_RECORD_RESET(ResetPncCauseFailureAdaptiveDatabusServiceImplausible)
    PNC_RECORD_RESET(ResetPncCauseFailureDeletionOfRequestedContract)
    PNC_RECORD_RESET(ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates)
    PNC_RECORD_RESET(ResetPncCauseFailureRootCertifContaineOutdated)
    PNC_RECORD_RESET(ResetPncCauseFailureDeletionVehicleKeyPair)
    PNC_RECORD_RESET(ResetPncCauseFailureInstallationContract)
    PNC_RECORD_RESET(ResetPncCauseFailureInstallationRootCertificateContainerErrors)
#undef PNC_RECORD_RESET
#define PNC_RECORD_SET(Name, Note) \
    void Name(ERROR_STATUS status) override { m_journal->Add("diag " Note " " + std::to_string(static_cast<int>(status))); }
    PNC_RECORD_SET(SetFailureInstallationContractFailedInvalidContractMemoryIndex, "InvalidContractMemoryIndex")
    PNC_RECORD_SET(SetFailureInstallationContractFailedInstallationGeneric, "InstallationGeneric")
    PNC_RECORD_SET(SetFailureInstallationContractFailedInvalidSignature, "InvalidSignature")
    PNC_RECORD_SET(SetFailureInstallationContractFailedInvalidCPSChain, "InvalidCPSChain")
    PNC_RECORD_SET(SetFailureInstallationContractFailedDecryptPrivateKey, "DecryptPrivateKey")
    PNC_RECORD_SET(SetFailureInstallationContractFailedInvalidContractCertificateChain, "InvalidContractCertificateChain")
    PNC_RECORD_SET(SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex, "RevocationContract")
    PNC_RECORD_SET(SetFailureInstallationRootCertificateContainerFailedInstallationGeneric, "RootCaInstallationGeneric")
    PNC_RECORD_SET(SetFailureInstallationRootCertificateContainerFailedInvalidSignature, "RootCaInvalidSignature")
    PNC_RECORD_SET(SetFailureInstallationRootCertificateContainerFailedDataMissing, "RootCaDataMissing")
    PNC_RECORD_SET(SetFailureInstallationRootCertificateContainerFailedInvalidCertificate, "RootCaInvalidCertificate")
    PNC_RECORD_SET(SetFailureInstallationRootCertificateContainerFailedInvalidSignerCert, "RootCaInvalidSignerCert")
#undef PNC_RECORD_SET

private:
    std::shared_ptr<Journal> m_journal;
};

// Every recording part of a manager.
inline Manager::Parts RecordingManagerParts(const std::shared_ptr<Journal>& journal) {
    // The parts are matched by position, so a part added to Manager::Parts or moved within it has
    // to be followed here. Each one gets a copy of the same pointer, which keeps the Journal alive
    // as long as any part exists.
    return Manager::Parts{std::make_shared<RecordingCdn>(journal),
                          std::make_shared<RecordingMergedServer>(journal),
                          std::make_shared<RecordingRootCaHandler>(journal),
                          std::make_shared<RecordingContractsHandler>(journal),
                          std::make_shared<RecordingVehCertsHandler>(journal),
                          std::make_shared<RecordingGeneralHandler>(journal),
                          std::make_shared<RecordingUnknownRootcaHandler>(journal),
                          std::make_shared<RecordingFactoryResetHandler>(journal),
                          std::make_shared<RecordingStatusHandler>(journal)};
}

}  // namespace pnc::test
