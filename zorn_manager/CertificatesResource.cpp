/*
 * Keeps the reported certificates in step with their published server elements and passes storage
 * requests on to the zorn manager. Each certificate is an element on the server plus a wrapper in
 * the local list; add and remove change both. Client updates arrive through callbacks: a check
 * before the update asks the follow-ups whether the transition is admitted, and a callback after
 * it starts the follow-up. That check reaches an element through the post-add callback, so
 * set_state_change_callback belongs before the first add. Once the manager is gone, storage calls
 * do nothing or report failure.
 */
#include "zorn_manager/CertificatesResource.h"

#include <algorithm>
#include <chrono>

#include "platform/log/Logging.h"
#include "zorn_manager/Certificate.h"
#include "zorn_manager/RequestedText.h"
#include "zorn_model/cdn/Certificate.h"

namespace pnc::pnc_service::ucr {
namespace {

using UnknownRootCaCertificateObject = ZornServer::UnknownRootCaCertificateObject;

// Wraps the element's validation: an update must then carry a reportingState
// that the reporter's transition rule admits, else it is answered 403.
void InstallTransitionCheck(const std::shared_ptr<zorn::BaseXObject>& element,
                            const std::weak_ptr<ReportingStateFollowUps>& followUps, ara::log::Logger& logger) {
    // Anything that is not a ServerElement has no update callback to wrap and is left as it is.
    const auto served = std::dynamic_pointer_cast<zorn::ServerElement>(element);
    if (!served) {
        return;
    }
    // The element can outlive the resource, so the callback holds the follow-ups weakly. The
    // logger is held by reference and must outlive the element's callback.
    served->SetPreUpdateCallback([old = served->GetPreUpdateCallback(), followUps, &logger](
                                     std::shared_ptr<zorn::BaseXObject> object, const ara::rest::ogm::Object& body,
                                     zorn::ServerReply& reply) {
        logger.LogInfo() << "[UCR][CertificateResource] PreUpdateCallback: Changed certificate uuid: "
                         << object->GetUuid().ToString();
        // The earlier validation runs first, and when it refuses, the reply it prepared is left
        // untouched.
        if (old && !old(object, body, reply)) {
            return false;
        }
        // Refused without setting a status here; the 403 below is for a transition that was not
        // admitted.
        if (!body.HasField("reportingState")) {
            return false;
        }
        const auto followers = followUps.lock();
        // The element still holds the old state at this point, so its field is the "from" and the
        // request body the "to". If the follow-ups are already destroyed, nothing is admitted.
        const bool admitted =
            followers && followers->Admit(object->GetFieldText("reportingState"),
                                          pnc::pnc_zorn::RequestedText(body, "reportingState"));
        if (!admitted) {
            reply.GetHeader().SetStatus(403);
        }
        return admitted;
    });
}

}  // namespace

CertificatesResource::CertificatesResource(ZornServer& server,
                                           std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_UNKN> manager,
                                           ara::log::Logger& logger)
    : m_server(server),
      m_manager(manager),
      m_follow_ups(std::make_shared<ReportingStateFollowUps>(logger)),
      m_logger(logger) {}

CertificatesResource::~CertificatesResource() { stop_update_threads(); }

void CertificatesResource::delete_from_cdn(const std::string& uri) {
    m_logger.LogInfo() << "[UCR][CertificateResource] Deleting certificate ref: " << uri;
    const auto manager = m_manager.lock();
    if (!manager) {
        return;
    }
    // Deletion takes a UUID, not a URI, so the object is looked up first.
    if (const auto stored = manager->GetCertificate(uri)) {
        manager->DeleteCertificateFromCdn(stored->GetUuid());
    }
}

// The list holds pointers, so the returned reference stays valid while the list grows, until
// remove destroys that certificate.
CertificateInterface& CertificatesResource::add() {
    m_logger.LogInfo() << "[UCR][CertificateResource] Adding new certificate to resource";
    const auto element = UnknownRootCaCertificateObject::Make("UnknownRootCaCertificateObject",
                                                              ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    m_server.Add(element);
    m_certificates.push_back(std::make_unique<Certificate>(element));
    return *m_certificates.back();
}

// The server element goes first, since it is reached through the certificate. The id is copied
// because erase destroys the object behind the parameter; the caller must not use its reference
// afterwards. A certificate missing from the list has still been taken off the server.
void CertificatesResource::remove(const CertificateInterface& certificate) {
    m_server.Remove(certificate.get_certicate_object());
    const std::string id = certificate.get_uuid();
    const auto found = std::find_if(m_certificates.begin(), m_certificates.end(),
                                    [&id](const auto& cached) { return cached->get_uuid() == id; });
    if (found == m_certificates.end()) {
        m_logger.LogError() << "[CertificateResource] Certificate not found in cache";
        return;
    }
    m_certificates.erase(found);
}

std::string CertificatesResource::add_to_cdn(const std::string& bytes) {
    m_logger.LogInfo() << "[UCR][CertificateResource] Adding certificate to CDN";
    const auto manager = m_manager.lock();
    return manager ? manager->StoreCertificateToCdn(bytes) : std::string();
}

CertificatesResource::Certificates& CertificatesResource::get_certificates() { return m_certificates; }

// Call it once: a second call would wrap the callback set by the first, and each update would then
// call Start twice.
void CertificatesResource::set_state_change_callback(TransitionCheck check, StateChange stateChange) {
    if (!stateChange) {
        m_logger.LogInfo() << "[UCR]CertificatesResource::set_state_change_callback FAILED - empty function! ";
        return;
    }
    // Set before the callbacks are installed, so the first update already finds both functions.
    m_follow_ups->SetFunctions(std::move(check), std::move(stateChange));
    const auto resource = m_server.GetPlugAndChargeCertificateAdministrationUnknownRootCaCertificates();
    // This callback is stored on the server, which outlives this object. With a weak pointer a
    // late update still runs the earlier callback but starts no follow-up.
    resource->SetPostUpdateCallback(
        [old = resource->GetPostUpdateCallback(), followUps = std::weak_ptr<ReportingStateFollowUps>(m_follow_ups),
         &logger = m_logger](std::shared_ptr<zorn::BaseXObject> element) {
            if (old) {
                old(element);
            }
            logger.LogInfo() << "[UCR][CertificateResource] PostUpdateCallback() ";
            if (const auto followers = followUps.lock()) {
                followers->Start(element->GetUuid().ToString());
            }
        });
    resource->SetPostAddCallback([followUps = std::weak_ptr<ReportingStateFollowUps>(m_follow_ups),
                                  &logger = m_logger](std::shared_ptr<zorn::BaseXObject> element) {
        InstallTransitionCheck(element, followUps, logger);
    });
}

std::string CertificatesResource::get_switch_control_value(const std::string& name) {
    const auto controls = m_server.GetPlugAndChargeCertificateAdministrationSwitchControls();
    if (!controls) {
        return "";
    }
    for (const auto& control : controls->GetElements()) {
        if (control->GetName() == name) {
            return control->GetFieldText("switchValue");
        }
    }
    return "";
}

// Wall-clock time, cut to whole seconds: 12.9 becomes 12. It can jump back when the system clock
// is set.
std::int64_t CertificatesResource::get_timestamp() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool CertificatesResource::save_crt_to_persistency(const std::string& key, const PersistencyCertificate& record) {
    const auto manager = m_manager.lock();
    return manager && manager->SaveData(key, record.ToArchive());
}

// The record is assigned after decoding has succeeded, so an exception from FromArchive leaves the
// caller's record unchanged.
bool CertificatesResource::read_crt_from_persistency(const std::string& key, PersistencyCertificate& record) {
    const auto manager = m_manager.lock();
    std::string value;
    if (!manager || !manager->GetData(key, value)) {
        return false;
    }
    record = PersistencyCertificate::FromArchive(value);
    return true;
}

void CertificatesResource::remove_crt_from_persistency(const std::string& key) const {
    if (const auto manager = m_manager.lock()) {
        manager->RemovePersistencyKeyValue(key);
    }
}

void CertificatesResource::stop_update_threads() { m_follow_ups->Close(); }

}  // namespace pnc::pnc_service::ucr
