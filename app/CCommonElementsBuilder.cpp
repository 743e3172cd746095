/*
 * Builds the shared objects in the order they depend on one another: crypto wrapper, held token
 * connection, recovery of token changes, credential store, visitor resources, then the three
 * elements. Later steps receive what earlier ones produced, and the elements land in one map keyed
 * by kind. Init then registers the observers, and Element hands elements out. EndAllStuffElements
 * has to come before ClearElements, since it finds the elements through that map.
 */
#include "app/CCommonElementsBuilder.h"

#include <utility>

#include "crypto/TokenChangeRecovery.h"
#include "platform/faults/WriteFaultPoint.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_common {
namespace {

using ElementKind = pnc_utilities::PNC_ELEMENT_TYPE;

}  // namespace

CCommonElementsBuilder::CCommonElementsBuilder(std::shared_ptr<CCommonElementsFactory> factory,
                                               CCommonElementsFactory::ChangeRecords records)
    : m_records(std::move(records)),
      m_logger(ara::log::CreateLogger("CBUI", "Common Elements Builder")),
      m_factory(std::move(factory)) {}

bool CCommonElementsBuilder::Init() {
    if (!BuildElements()) {
        return false;
    }
    return RegisterObservers();
}

bool CCommonElementsBuilder::BuildElements() {
    // The first outcome is final: later calls return it even after ClearElements has emptied the
    // map.
    if (m_built) {
        ara::log::DefaultLogger().LogInfo()
            << "CCommonElementsBuilder::BuildElements Warning: this method was called twice or more times! ";
        return m_build_result;
    }
    m_crypto_wrapper = m_factory->CryptoLibraryWrapper();
    if (!m_crypto_wrapper) {
        m_logger.LogWarn() << "CCommonElementsBuilder::BuildElements: crypto wrapper not part of this build";
    }
    HoldTokenConnection();
    {
        // The block ends `recovery` as soon as Run returns, so it spans the recovery alone and not
        // the building of the store.
        const pnc::platform::WriteFaultPoint::Recovery recovery;
        TokenChangeRecovery::Run(m_crypto_wrapper, m_records);
    }
    m_credential_store = m_factory->CredentialStoreModel(m_crypto_wrapper);
    if (!m_credential_store) {
        m_logger.LogWarn() << "CCommonElementsBuilder::BuildElements: credential store not part of this build";
    }
    if (!m_factory->SetActionsVisitorResources(m_crypto_wrapper, m_credential_store, m_records)) {
        m_logger.LogWarn() << "CCommonElementsBuilder::BuildElements: actions visitor not part of this build";
    }

    AddElement(ElementKind::E_PNC_ET_AuthenticationTimerSubject, m_factory->AuthenticationTimerSubject());
    // The map stores base pointers, hence the cast. It gives null when no subject was built;
    // otherwise the handler and the state machine receive the same instance.
    const auto timerSubject = std::dynamic_pointer_cast<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject>(
        Find(ElementKind::E_PNC_ET_AuthenticationTimerSubject));
    AddElement(ElementKind::E_PNC_ET_ContractsCertificatesHandler,
               m_factory->ContractsCertificatesHandler(m_crypto_wrapper, m_credential_store, timerSubject, m_records));
    AddElement(ElementKind::E_PNC_ET_StateMachineAuthentication, m_factory->StateMachineAuthentication(timerSubject));

    bool result = !m_elements.empty() && (m_element_counter == 0 || m_element_counter == m_elements.size());
    for (const auto& entry : m_elements) {
        result = result && entry.second != nullptr;
    }
    if (!result) {
        ara::log::DefaultLogger().LogInfo()
            << "CCommonElementsBuilder::BuildElements ERROR: NULL or missing elements - counter = "
            << m_element_counter;
    }
    m_built = true;
    m_build_result = result;
    return result;
}

bool CCommonElementsBuilder::RegisterObservers() {
    // An element that was not built is skipped and does not make this fail.
    try {
        // Both insert at the front of the subject's lists, so the handler,
        // registered last, is notified first.
        if (const auto element = Find(ElementKind::E_PNC_ET_StateMachineAuthentication)) {
            m_factory->RegisterStateMachineAuthenticationObserver(element);
        }
        if (const auto element = Find(ElementKind::E_PNC_ET_ContractsCertificatesHandler)) {
            m_factory->RegisterContractsCertificatesHandlerObserver(element);
        }
        return true;
    } catch (...) {
        // Registrations made before the exception are not undone here; Init passes the false on to
        // its caller.
        m_logger.LogError() << "CCommonElementsBuilder::RegisterObservers exception!";
        return false;
    }
}

std::shared_ptr<CPnCFacadeElement> CCommonElementsBuilder::Element(const ElementKind& kind) {
    const auto entry = m_elements.find(kind);
    if (entry == m_elements.end()) {
        m_logger.LogError() << "CCommonElementsBuilder::Element - searched element type not mapped!";
        return nullptr;
    }
    return entry->second;
}

void CCommonElementsBuilder::EndAllStuffElements() {
    // The map is unordered, so an element's EndAllStuff must not count on another element having
    // ended before or after it.
    for (const auto& entry : m_elements) {
        if (!entry.second) {
            m_logger.LogError() << "CCommonElementsBuilder EndAllStuffEelements founded NULL element!";
            continue;
        }
        entry.second->EndAllStuff();
    }
    // Comes last, so that the held connection is still there while the elements end.
    m_held_connection.reset();
}

void CCommonElementsBuilder::HoldTokenConnection() {
    m_held_connection.emplace(m_crypto_wrapper);
    if (!m_held_connection->Connected()) {
        // Released at once, while nothing else has the new wrapper: at the end,
        // the release of a failed use could end another user's real one.
        m_held_connection.reset();
    }
}

void CCommonElementsBuilder::ClearElements() { m_elements.clear(); }

void CCommonElementsBuilder::AddElement(ElementKind kind, std::shared_ptr<CPnCFacadeElement> element) {
    if (!element) {
        m_logger.LogWarn() << "CCommonElementsBuilder::BuildElements: element type " << kind
                           << " not part of this build";
        return;
    }
    // The counter rises even when emplace finds the kind taken and keeps the earlier element. A
    // kind added twice among three calls gives counter 3 but map size 2, and BuildElements then
    // returns false.
    ++m_element_counter;
    m_elements.emplace(kind, std::move(element));
}

// Silent counterpart of Element, for callers that treat an absent element as normal.
std::shared_ptr<CPnCFacadeElement> CCommonElementsBuilder::Find(ElementKind kind) const {
    const auto entry = m_elements.find(kind);
    return entry == m_elements.end() ? nullptr : entry->second;
}

}  // namespace pnc::pnc_common
