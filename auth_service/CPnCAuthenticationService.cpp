/*
 * Builds the fields of the authentication service, connects them to their collaborators, and
 * controls when the service is offered and withdrawn. The references must arrive through
 * SetElementRef and SetComponentRef before InitComponentsFactory, which runs once, creates the
 * fields, hands out the references and triggers the first updates. Run offers the service only if
 * that succeeded. Stop goes the other way: it ends the offer, stops the field workers and then
 * empties the field map, which later keeps Run from offering again.
 */
#include "auth_service/CPnCAuthenticationService.h"

#include <chrono>
#include <exception>
#include <utility>

#include "app/SleepResumingAfterSignals.h"
#include "auth_service/CField_availabilities.h"
#include "auth_service/CField_contractCertificates.h"
#include "auth_service/CField_moSub1CaCertificates.h"
#include "auth_service/CField_moSub2CaCertificates.h"
#include "auth_service/CField_reportUnknownRootCertificates.h"
#include "auth_service/CField_signChallenges.h"
#include "auth_service/CField_tlsRootCaCertificateInformations.h"
#include "auth_service/CField_tlsRootCaCertificates.h"
#include "auth_service/CField_udpDataLinkAcknowledgments.h"
#include "auth_service/CField_vehicleCertificates.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth {
namespace {

using Type = pnc_utilities::PNC_AUTH_FIELD_TYPE;
using pnc_utilities::PNC_COMPONENT_TYPE;
using pnc_utilities::PNC_ELEMENT_TYPE;

// The order in which the fields are created.
constexpr Type kCreationOrder[] = {
    Type::E_PNC_AFT_availabilities,
    Type::E_PNC_AFT_contractCertificates,
    Type::E_PNC_AFT_moSub1CaCertificates,
    Type::E_PNC_AFT_moSub2CaCertificates,
    Type::E_PNC_AFT_vehicleCertificates,
    Type::E_PNC_AFT_signChallenges,
    Type::E_PNC_AFT_reportUnknownRootCertificates,
    Type::E_PNC_AFT_tlsRootCaCertificateInformations,
    Type::E_PNC_AFT_tlsRootCaCertificates,
    Type::E_PNC_AFT_udpDataLinkAcknowledgments,
};
// Each type in the list needs a case in MakeField that returns a field, because UpdateFields
// dereferences the entries before FieldsComplete looks for nulls.
constexpr std::size_t kFieldCount = std::size(kCreationOrder);
// The pause after each field's first Update.
constexpr std::chrono::milliseconds kUpdatePause{10};

unsigned TypeNumber(Type type) {
    return static_cast<unsigned>(type);
}

// The map holds base pointers, while StopFieldThreads is called on the concrete type. A field of
// another type gives a null cast and the result false.
template <typename Field>
bool StopFieldThreadsOf(const std::shared_ptr<CFieldBase>& field) {
    const auto typed = std::dynamic_pointer_cast<Field>(field);
    if (!typed) {
        return false;
    }
    typed->StopFieldThreads();
    return true;
}

}  // namespace

CPnCAuthenticationService::CPnCAuthenticationService()
    : PlugAndChargeAuthSkeleton(nuva::com::runtime::Instance_id(kInstanceSpecifier),
                                rin::com::cpp_binding::Method_call_processing_mode::parallel),
      m_logger(ara::log::CreateLogger("SRVS", "Pnc Auth Service")) {}

CPnCAuthenticationService::~CPnCAuthenticationService() {
    // The fields and the skeleton base still exist here, so Stop can shut them down in order. The
    // flag is also set after a failed offer, so that case is cleaned up too.
    if (m_running) {
        Stop();
    }
}

// An element of the wrong dynamic type is stored as null by the cast; nothing is logged here, and
// InitComponentsFactory later reports it as missing.
void CPnCAuthenticationService::SetElementRef(PNC_ELEMENT_TYPE& kind, std::shared_ptr<CPnCFacadeElement> element) {
    switch (kind) {
        case PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler:
            m_contracts_certificates_handler = std::dynamic_pointer_cast<CFieldBase::CCH_AbstractInterface>(element);
            return;
        case PNC_ELEMENT_TYPE::E_PNC_ET_StateMachineAuthentication:
            m_sm_authentication = std::dynamic_pointer_cast<CFieldBase::CStateMachineAuthentication>(element);
            return;
        default: m_logger.LogInfo() << "CPnCAuthenticationService::SetElementRef ERROR!"; return;
    }
}

// Works like SetElementRef: a failed cast leaves a null reference that shows up only in
// InitComponentsFactory.
void CPnCAuthenticationService::SetComponentRef(PNC_COMPONENT_TYPE& kind,
                                                std::shared_ptr<CPnCFacadeComponent> component) {
    switch (kind) {
        case PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient:
            m_trel_adapter_client = std::dynamic_pointer_cast<CFieldBase::CPnCTrelAdapterClientIntf>(component);
            return;
        case PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC:
            m_sm_pnc = std::dynamic_pointer_cast<CFieldBase::CStateMachinePnCIntf>(component);
            return;
        default: m_logger.LogInfo() << "CPnCAuthenticationService::SetComponentRef ERROR!"; return;
    }
}

void CPnCAuthenticationService::InitComponentsFactory() {
    if (m_factory_done) {
        return;
    }
    m_fields.clear();
    // Set before the checks, so a failed attempt counts as done and a later call does not try
    // again, even if the missing references have arrived by then.
    m_factory_done = true;
    m_init_succeeded = false;
    // One missing reference ends the initialisation before any field is created; m_init_succeeded
    // stays false and Run will not offer.
    if (!m_sm_pnc || !m_sm_authentication || !m_trel_adapter_client || !m_contracts_certificates_handler) {
        m_logger.LogInfo() << "CPnCAuthenticationService ERROR: NULL or missing elements - counter = " << 0u;
        m_logger.LogInfo() << "CPnCAuthenticationService::InitComponentsFactory FAILED";
        return;
    }
    // Counts the creations started, not those finished. If the fourth MakeField throws, begun is 4
    // while the map holds 3 fields, so FieldsComplete(4) logs the counter 4. If an update throws
    // after all ten were created, the sizes agree and no counter line appears.
    std::size_t begun = 0;
    try {
        for (const Type type : kCreationOrder) {
            ++begun;
            m_fields.emplace(type, MakeField(type));
        }
        // The references are handed over before UpdateFields, so each field that takes one has it
        // by its first Update.
        SetStateMachinePncRef(m_sm_pnc);
        SetClientConnector(m_trel_adapter_client);
        UpdateFields();
        m_init_succeeded = FieldsComplete(kFieldCount);
    } catch (...) {
        m_logger.LogInfo() << "CPnCAuthenticationService::InitComponentsFactory EXCEPTION";
        // Called only for its log line; the result is dropped because m_init_succeeded is already
        // false.
        FieldsComplete(begun);
    }
    if (!m_init_succeeded) {
        m_logger.LogInfo() << "CPnCAuthenticationService::InitComponentsFactory FAILED";
    }
}

// Binds each type to the skeleton member of the same name. The fields hold references into this
// object's skeleton base, and all are given the same state machine and certificate handler.
std::shared_ptr<CFieldBase> CPnCAuthenticationService::MakeField(Type type) {
    const auto& machine = m_sm_authentication;
    const auto& handler = m_contracts_certificates_handler;
    switch (type) {
        case Type::E_PNC_AFT_availabilities:
            return std::make_shared<CField_availabilities>(availabilities, machine, handler);
        case Type::E_PNC_AFT_contractCertificates:
            return std::make_shared<CField_contractCertificates>(contractCertificates, machine, handler);
        case Type::E_PNC_AFT_moSub1CaCertificates:
            return std::make_shared<CField_moSub1CaCertificates>(moSub1CaCertificates, machine, handler);
        case Type::E_PNC_AFT_moSub2CaCertificates:
            return std::make_shared<CField_moSub2CaCertificates>(moSub2CaCertificates, machine, handler);
        case Type::E_PNC_AFT_reportUnknownRootCertificates:
            return std::make_shared<CField_reportUnknownRootCertificates>(reportUnknownRootCertificates, machine,
                                                                          handler);
        case Type::E_PNC_AFT_signChallenges:
            return std::make_shared<CField_signChallenges>(signChallenges, machine, handler);
        case Type::E_PNC_AFT_tlsRootCaCertificateInformations:
            return std::make_shared<CField_tlsRootCaCertificateInformations>(tlsRootCaCertificateInformations, machine,
                                                                             handler);
        case Type::E_PNC_AFT_tlsRootCaCertificates:
            return std::make_shared<CField_tlsRootCaCertificates>(tlsRootCaCertificates, machine, handler);
        case Type::E_PNC_AFT_udpDataLinkAcknowledgments:
            return std::make_shared<CField_udpDataLinkAcknowledgments>(udpDataLinkAcknowledgments, machine, handler);
        case Type::E_PNC_AFT_vehicleCertificates:
            return std::make_shared<CField_vehicleCertificates>(vehicleCertificates, machine, handler);
        // This type has no field here and falls through to the null return. With no default label,
        // a compiler that checks enum switches can point out a newly added type.
        case Type::E_PNC_AFT_provideEvseids: break;
    }
    return nullptr;
}

void CPnCAuthenticationService::UpdateFields() {
    // The map is unordered, so the updates need not follow kCreationOrder; no field may rely on
    // another one having been updated first.
    for (const auto& [type, field] : m_fields) {
        if (field->HasGetter() || field->HasNotifier()) {
            field->Update();
            // The pause follows each update, the last one included: if all ten fields qualify, the
            // pauses add about 100 ms to the initialisation.
            SleepResumingAfterSignals(kUpdatePause);
        }
    }
}

bool CPnCAuthenticationService::FieldsComplete(std::size_t expected) {
    // The size shows a creation that never reached the map, the loop an entry that did but holds
    // null; either one makes the set incomplete.
    bool complete = m_fields.size() == expected;
    for (const auto& entry : m_fields) {
        complete = complete && entry.second != nullptr;
    }
    if (!complete) {
        m_logger.LogInfo() << "CPnCAuthenticationService ERROR: NULL or missing elements - counter = " << expected;
    }
    return complete;
}

void CPnCAuthenticationService::Run() {
    if (m_running) {
        return;
    }
    m_logger.LogInfo() << "CPnCAuthenticationService - Start Offering Service...";
    // Set before the offer is attempted, so after a failure a second Run returns at once, while
    // Stop and the destructor still do their cleanup.
    m_running = true;
    // The skeleton's handlers would reach the fields, which a Stop released: a stopped provider stays stopped.
    if (!m_factory_done || !m_init_succeeded || m_fields.empty()) {
        // After a Stop both flags are still true; it is the empty map that leads here.
        m_logger.LogInfo() << "CPnCAuthenticationService - OfferService() FAILLED!";
        return;
    }
    try {
        OfferService();
        m_logger.LogInfo() << "CPnCAuthenticationService - Start Offering Service - OFFERING SUCCESSFULLY";
    } catch (const std::exception&) {
        m_logger.LogInfo() << "CPnCAuthenticationService - OfferService() FAILLED!";
    }
}

void CPnCAuthenticationService::Stop() {
    m_logger.LogInfo() << "CPnCAuthenticationService - Stop Offering Service...";
    const char* closing = "CPnCAuthenticationService - Working process STOPPED!";
    // A second Stop finds m_running false and skips the withdrawal; StopThreads then finds no
    // fields and logs its failure lines.
    if (m_factory_done && m_init_succeeded && m_running) {
        try {
            // The layer waits for the handlers in flight before this returns.
            StopOfferService();
        } catch (const std::exception&) {
            closing = "CPnCAuthenticationService - StopOfferService() FAILLED!";
        }
    }
    // Comes after the end of the offer, because a set request still being handled could otherwise
    // start a new worker behind this call.
    StopThreads();
    // Only now no handler or worker can reach a field any more.
    m_fields.clear();
    m_running = false;
    m_logger.LogInfo() << closing;
}

void CPnCAuthenticationService::StopThreads() {
    StopThreads_(Type::E_PNC_AFT_reportUnknownRootCertificates);
    StopThreads_(Type::E_PNC_AFT_signChallenges);
}

void CPnCAuthenticationService::StopThreads_(Type type) {
    constexpr const char* kFailed = "CPnCAuthenticationService::StopThreads FAILED for field_type = ";
    // This copy shares ownership, so the field stays alive while its threads are being stopped.
    const std::shared_ptr<CFieldBase> field = FindField(type);
    if (!field) {
        m_logger.LogInfo() << kFailed << TypeNumber(type);
        return;
    }
    bool stopped = false;
    switch (type) {
        case Type::E_PNC_AFT_reportUnknownRootCertificates:
            stopped = StopFieldThreadsOf<CField_reportUnknownRootCertificates>(field);
            break;
        case Type::E_PNC_AFT_signChallenges: stopped = StopFieldThreadsOf<CField_signChallenges>(field); break;
        // An unmapped type logs two lines: this one and the general failure line below, since
        // stopped remains false.
        default:
            m_logger.LogInfo() << "CPnCAuthenticationService::StopThreads FAILED for field_type not mapped = "
                               << TypeNumber(type);
            break;
    }
    if (!stopped) {
        m_logger.LogInfo() << kFailed << TypeNumber(type);
        return;
    }
    m_logger.LogInfo() << "CPnCAuthenticationService::StopThreads SUCCESSFULLY for field_type = " << TypeNumber(type);
}

void CPnCAuthenticationService::SetStateMachinePncRef(std::shared_ptr<CFieldBase::CStateMachinePnCIntf> stateMachine) {
    // Only these five fields receive the PnC state machine; a further field that needs it must be
    // added here.
    for (Type type :
         {Type::E_PNC_AFT_availabilities, Type::E_PNC_AFT_moSub1CaCertificates, Type::E_PNC_AFT_moSub2CaCertificates,
          Type::E_PNC_AFT_contractCertificates, Type::E_PNC_AFT_signChallenges}) {
        // The parameter is an rvalue reference, so the named loop variable needs the move; for an
        // enum this is a plain copy. The pointer is passed by copy so that it is still valid for
        // the next field.
        SetStateMachinePncRef_(std::move(type), stateMachine);
    }
}

void CPnCAuthenticationService::SetStateMachinePncRef_(Type&& type,
                                                       std::shared_ptr<CFieldBase::CStateMachinePnCIntf> stateMachine) {
    // A type without a field is skipped without a log line.
    if (const auto field = FindField(type)) {
        field->SetStateMachinePnc_Ref(std::move(stateMachine));
    }
}

void CPnCAuthenticationService::SetClientConnector(std::shared_ptr<CFieldBase::CPnCTrelAdapterClientIntf> client) {
    // The same two fields whose workers StopThreads ends receive the adapter client.
    SetClientConnector_(Type::E_PNC_AFT_signChallenges, client);
    SetClientConnector_(Type::E_PNC_AFT_reportUnknownRootCertificates, client);
}

void CPnCAuthenticationService::SetClientConnector_(Type&& type,
                                                    std::shared_ptr<CFieldBase::CPnCTrelAdapterClientIntf> client) {
    if (const auto field = FindField(type)) {
        field->SetClientConnector(std::move(client));
    }
}

// Returns null both for an absent type and for an entry that holds null, so callers need a single
// check.
std::shared_ptr<CFieldBase> CPnCAuthenticationService::FindField(Type type) const {
    const auto entry = m_fields.find(type);
    return entry == m_fields.end() ? nullptr : entry->second;
}

}  // namespace pnc::pnc_service::pnc_auth
