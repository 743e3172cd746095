/*
 * Turns a client's creation of a container element into the installation of a root CA certificate,
 * and keeps the resource showing the one installed. The manager and the containers must be set
 * before Init, which hooks the callbacks and adds an element for a certificate already present. On
 * a creation, the pre-add check resolves the reference and leaves it in m_pending; PostAdd takes
 * it back and has the manager process it. On success the element replaces the one in m_installed,
 * and the state machine is told.
 */
#include "zorn_manager/RootCaHandler.h"

#include <optional>
#include <utility>

#include "platform/log/Logging.h"
#include "zorn_model/cdn/Certificate.h"
#include "zorn_model/cdn/Certificates.h"

namespace pnc::pnc_zorn::resource_handlers {
namespace {

using pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf;

constexpr const char* kReferenceField = "rootCertificateContainerRef";

}  // namespace

// A status counts as failed when it begins with "failed": rfind from position 0 can match only
// there, so "successful" does not count.
RootCaHandler::RootCaHandler()
    : m_logger(ara::log::CreateLogger("RHND", "Plug and charge RootCA handler")),
      m_failedElements(
          "rootCertificateContainerStatus", [](const std::string& status) { return status.rfind("failed", 0) == 0; },
          m_logger, "[RootCaHandler] ") {}

RootCaHandler::~RootCaHandler() { m_logger.LogInfo() << "~RootCaHandler()"; }

// Held weakly, so each use locks it first and gives up when the manager is gone.
void RootCaHandler::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_RCA> manager) { m_manager = manager; }

void RootCaHandler::SetRootCaRef(std::shared_ptr<ZornServer::PncRootCaCertificateContainers> rootCaContainers) {
    m_rootCaContainers = std::move(rootCaContainers);
}

void RootCaHandler::SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) {
    m_cdnCertificates = std::move(certificates);
}

void RootCaHandler::SetPncStateMachine(std::shared_ptr<CStateMachinePnCIntf> stateMachine) {
    m_stateMachine = std::move(stateMachine);
}

// The start-up element is added after the callbacks are set, so PostAdd can run for it too; it has
// no record in m_pending, and PostAdd returns early.
void RootCaHandler::Init() {
    if (!m_rootCaContainers) {
        return;
    }
    SetPreCallbacks();
    SetPostCallbacks();
    AddInstalledContainer();
}

void RootCaHandler::SetPreCallbacks() {
    // The earlier callback is captured before the new one replaces it; it runs first, and its
    // refusal is final. The handler is captured weakly, because it holds the containers that keep
    // this lambda, and a shared pointer would close a cycle. weak_from_this also needs a handler
    // already owned by a shared_ptr, so this cannot move into the constructor.
    m_rootCaContainers->SetPreAddCallback([handler = weak_from_this(), old = m_rootCaContainers->GetPreAddCallback()](
                                              std::shared_ptr<zorn::BaseXObject> element,
                                              const ara::rest::ogm::Object& request, zorn::ServerReply& reply) {
        const auto self = handler.lock();
        if (!self) {
            return false;
        }
        self->m_logger.LogInfo() << "[RootCaHandler][PreAdd] Running initial callback...";
        if (old && !old(element, request, reply)) {
            return false;
        }
        return self->RootCA_POSTPreAddCallback(element);
    });
}

void RootCaHandler::SetPostCallbacks() {
    m_rootCaContainers->SetPostAddCallback([handler = weak_from_this()](std::shared_ptr<zorn::BaseXObject> element) {
        if (const auto self = handler.lock()) {
            self->PostAdd(element);
        }
    });
}

// Refuses an element of another type, one without the reference field and one whose reference
// finds no certificate. Otherwise it replaces the client's reference with the location and UUID of
// the certificate found.
bool RootCaHandler::RootCA_POSTPreAddCallback(const std::shared_ptr<zorn::BaseXObject>& element) {
    m_logger.LogInfo() << "[RootCaHandler][PreAdd] Checking if reference exists in cdn...";
    const auto container = std::dynamic_pointer_cast<PncRootCaCertificateContainerObject>(element);
    if (!container || !container->HasField(kReferenceField)) {
        m_logger.LogError() << "[RootCaHandler][PreAdd] No rootCertificateContainerRef field found.";
        return false;
    }
    const auto stored =
        m_cdnCertificates ? m_cdnCertificates->FindReferenced(container->GetFieldText(kReferenceField)) : nullptr;
    if (!stored) {
        m_logger.LogInfo() << "[RootCaHandler][PreAdd] Reference to cdn not found.";
        return false;
    }
    const std::string location = m_cdnCertificates->LocationOf(*stored);
    container->SetRootCertificateContainerRef(
        ConvertStringToJsonAfterPostFromClient(location, stored->GetUuid(), kReferenceField));
    // Recorded only once the checks here have passed; PostAdd hands this same location to
    // ProcessRootCACertificate.
    m_pending.Record(element, location);
    return true;
}

// Involves no JSON: the reference text is parsed into a URI, and a container object is made from
// the field name, the UUID and that URI.
std::shared_ptr<RootCaHandler::PncRootCaCertificateContainerObject>
RootCaHandler::ConvertStringToJsonAfterPostFromClient(const std::string& reference, const ara::rest::Uuid& uuid,
                                                      const std::string& field) const {
    const ara::rest::Uri uri = ara::rest::Uri::Builder(reference).ToUri();
    m_logger.LogInfo() << "[RootCaHandler] rootCA CDN absolute path = " << uri.ToString();
    return PncRootCaCertificateContainerObject::Make(field, uuid, uri);
}

void RootCaHandler::PostAdd(const std::shared_ptr<zorn::BaseXObject>& element) {
    // The start-up element is complete before it is added.
    const std::optional<std::string> reference = m_pending.Take(element);
    const auto container = std::dynamic_pointer_cast<PncRootCaCertificateContainerObject>(element);
    if (!reference || !container) {
        return;
    }
    m_logger.LogInfo() << "[RootCaHandler] PostAdd invoked. Sending root ca certificate to manager...";
    const auto manager = m_manager.lock();
    if (!manager) {
        return;
    }
    if (!container->HasField(kReferenceField)) {
        m_logger.LogError()
            << "[RootCaHandler] No rootCertificateContainerRef field found. Returning from postaddcallback";
    } else {
        manager->RootCa_DiagErr_Reset();
        // A failure leaves m_installed as it was, so the container installed earlier stays in the
        // resource.
        if (manager->ProcessRootCACertificate(container, *reference)) {
            KeepInstalled(container);
        }
    }
    // Reached after a success, a failure and a missing field alike, so the notification does not
    // depend on the outcome.
    if (const auto server = manager->GetZornServer()) {
        server->Notify(container, 0);
    }
    m_failedElements.Trim(*m_rootCaContainers);
}

// Makes the element the only one in m_installed. With A listed and B new, the list grows to A, B;
// then A is taken out of the resource and the list, and B stays. Remove runs with the mutex held,
// so nothing it calls may lock m_mutex_installed.
void RootCaHandler::KeepInstalled(const std::shared_ptr<PncRootCaCertificateContainerObject>& element) {
    {
        const std::lock_guard<std::mutex> installed(m_mutex_installed);
        m_installed.push_back(element);
        while (m_installed.size() > 1) {
            m_rootCaContainers->Remove(m_installed.front()->GetUuid());
            m_installed.pop_front();
        }
    }
    // Raised with the mutex released, so a reaction that leads back to ShowInstalledContainer on
    // this thread does not block on it.
    if (m_stateMachine) {
        m_logger.LogInfo() << "[RootCaHandler] State machine updated with the rootca installed event.";
        m_stateMachine->ProcessEvent(std::make_unique<CStateMachinePnCIntf::ExternalEvent>(
            CStateMachinePnCIntf::ESMPncExternalEvent::ESMPncExtEvent_RootCaCertifInstalled));
    }
}

// Adds an element for the certificate the manager reports as present. An empty id does not prevent
// this: the element then goes in without one. Its UUID is random, so it differs from one start to
// the next.
void RootCaHandler::AddInstalledContainer() {
    const auto manager = m_manager.lock();
    std::string containerId;
    if (!manager || !manager->RootCA_PresentInTEE(containerId)) {
        m_logger.LogInfo() << "[RootCaHandler] No pncRootCaCertificateContainer was found inside TEE";
        return;
    }
    const auto element = PncRootCaCertificateContainerObject::Make("PncRootCaCertificateContainerObject",
                                                                   ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    element->SetName("pncRootCaCertificateContainer");
    element->SetRootCertificateContainerStatus("successful");
    if (!containerId.empty()) {
        element->SetRootCertificateContainerId(containerId);
    } else {
        m_logger.LogInfo() << "[RootCaHandler] Value of rootCertificateContainerId was not saved to persistence";
    }
    {
        // Listed before it is added, so a creation that follows finds it as the one to replace.
        // The lock ends before Add, which may run callbacks.
        const std::lock_guard<std::mutex> installed(m_mutex_installed);
        m_installed.push_back(element);
    }
    m_rootCaContainers->Add(element);
}

// Brings the resource in line with the certificate present now. If none is present, it changes
// nothing, and an element already listed stays.
void RootCaHandler::ShowInstalledContainer() {
    const auto manager = m_manager.lock();
    std::string containerId;
    if (!manager || !manager->RootCA_PresentInTEE(containerId)) {
        return;
    }
    std::shared_ptr<PncRootCaCertificateContainerObject> shown;
    {
        // The pointer is copied out and the lock dropped, because AddInstalledContainer below
        // locks the same mutex.
        const std::lock_guard<std::mutex> installed(m_mutex_installed);
        if (!m_installed.empty()) {
            shown = m_installed.back();
        }
    }
    if (!shown) {
        AddInstalledContainer();
        return;
    }
    // Clients are notified only when the id really changes, so repeated calls stay silent.
    if (shown->GetRootCertificateContainerId() != containerId) {
        shown->SetRootCertificateContainerId(containerId);
        if (const auto server = manager->GetZornServer()) {
            server->Notify(shown, 0);
        }
    }
}

}  // namespace pnc::pnc_zorn::resource_handlers
