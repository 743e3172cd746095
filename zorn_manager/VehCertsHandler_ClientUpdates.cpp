// Client updates of the vehicle certificate element: the transition check
// before the library applies an update, and the actions after it.
#include <optional>
#include <set>

#include "platform/log/Logging.h"
#include "zorn_manager/RequestedText.h"
#include "zorn_manager/VehCertsHandler.h"
#include "zorn_model/cdn/Certificate.h"
#include "zorn_model/cdn/Certificates.h"

namespace pnc::pnc_zorn::resource_handlers {
namespace {

using ara::rest::ogm::Object;

// The answers a client may send for a pending request to say that it failed. The same set serves
// twice in the pre-update check: as values accepted from "csrPending", and as current states that
// a client cannot leave. "failedInstallation" and "failedDeletionVehCert" are missing because the
// handler sets those itself.
const std::set<std::string> kFailureValues = {
    "failedInvalidAuthCode",   "failedInvalidEcuSerialNr",        "failedInvalidPcidVin",
    "failedInvalidRootCertContId", "failedInvalidVehicleCertSignReq", "failedInvalidReq",
    "failedRootCertContainerOutdated", "failedInvalidActionId",  "failedTimeoutCuZepReq",
    "failedTimeoutCuZepRes",   "failedSessioncounterParity",      "failed"};

}  // namespace

// Hooks the handler into each element twice: the pre-update callback decides whether a client's
// change is applied, the post-update callback acts on it afterwards. The handler must already be
// owned by a shared_ptr. Before that, weak_from_this gives an empty pointer, so the pre-update
// callback would refuse its updates and the post-update callback would do nothing.
void VehCertsHandler::SetVehicleCertsCallbacks() {
    m_logger.LogInfo() << "[VehicleCertsHandler] SetVehicleCertsCallbacks entered";
    for (const auto& element : Elements()) {
        m_logger.LogInfo() << "[VehicleCertsHandler] SetVehicleCertsCallbacks SetPreUpdateCallback set for resources";
        // The element is captured weakly because it stores this callback itself; a shared_ptr here
        // would keep it alive through its own member. The callback installed so far is read while
        // the lambda is built, before the setter replaces it, so the earlier check stays in the
        // chain.
        element->SetPreUpdateCallback(
            [handler = weak_from_this(), weakElement = std::weak_ptr<Element>(element),
             previous = element->GetPreUpdateCallback()](std::shared_ptr<zorn::BaseXObject> object,
                                                         const Object& body, zorn::ServerReply& reply) {
                const auto self = handler.lock();
                const auto target = weakElement.lock();
                if (!self || !target) {
                    return false;
                }
                self->m_logger.LogInfo() << "[VehicleCertsHandler]SetVehicleCertsCallbacks SetPreUpdateCallback";
                // The earlier check goes first and can refuse alone. The handler's own check may
                // store a new certificate reference, which must not happen for an update that is
                // refused here.
                if (!previous(object, body, reply)) {
                    return false;
                }
                return self->Vehicle_POSTPreUpdateCallback(body, target);
            });
        m_logger.LogInfo() << "[VehicleCertsHandler] SetPostUpdateCallbacks set for resources";
        element->SetPostUpdateCallback(
            [handler = weak_from_this(), weakElement = std::weak_ptr<Element>(element)](
                std::shared_ptr<zorn::BaseXObject> /*changed*/) {
                const auto self = handler.lock();
                const auto target = weakElement.lock();
                if (self && target) {
                    self->PostUpdate(target);
                }
            });
    }
}

// Decides on a client's change while the element still shows its old state. True lets the change
// through. The one thing it alters is the certificate reference, and only once both the reference
// and the transition have passed.
bool VehCertsHandler::Vehicle_POSTPreUpdateCallback(const Object& body, const std::shared_ptr<Element>& element) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Kept aside until the transition is accepted, so a refused update leaves the known
    // certificate reference as it was.
    std::optional<std::string> location;
    if (body.HasField("vehicleCertificateRef")) {
        m_logger.LogInfo() << "[VehicleCertsHandler][Preupdate] Ref field present. Checking if reference exists in "
                              "cdn...";
        const std::string* reference = RequestedTextField(body, "vehicleCertificateRef");
        // A field that yields no text, a store that has not been set and an unknown reference all
        // end in a null pointer here, and the update is refused.
        const auto stored = reference && m_cdnCertificates ? m_cdnCertificates->FindReferenced(*reference) : nullptr;
        if (!stored) {
            m_logger.LogInfo() << "[VehicleCertsHandler][Preupdate] Reference to cdn not found.";
            return false;
        }
        location = m_cdnCertificates->LocationOf(*stored);
    }
    const std::string* newState = RequestedTextField(body, "pncVehicleCertificateState");
    // The state is mandatory: an update that carries only a valid certificate reference is refused
    // too.
    if (!newState) {
        return false;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] Preupdate - Transition validation for property "
                          "pncVehicleCertificateState";
    // These values report results of the system's side, such as "successful" after an installation
    // or "notAvailable" after a deletion, so a client cannot set them from whatever state the
    // element is in.
    if (*newState == "csrPending" || *newState == "notAvailable" || *newState == "successful" ||
        *newState == "failedDeletionVehCert") {
        m_logger.LogInfo() << "[VehicleCertsHandler] SetVehicleCertsCallbacks pncVehicleCertificateState prohibited "
                              "value";
        return false;
    }
    const std::string current = element->GetPncVehicleCertificateState();
    m_logger.LogInfo() << "[VehicleCertsHandler] SetVehicleCertsCallbacks - Transition from state " << current
                       << " to state " << *newState;
    bool accepted = false;
    // Backend answers count only while a request is pending. From "csrPending", "available" passes
    // and "requestNew" does not; from "successful" it is the other way round.
    if (current == "csrPending") {
        accepted = *newState == "available" || kFailureValues.count(*newState) != 0;
    } else if (current == "successful" || current == "failedDeletionVehCert") {
        accepted = *newState == "requestNew" || *newState == "deleteRequestNew" || *newState == "delete";
    } else if (current == "notAvailable") {
        accepted = *newState == "requestNew";
    } else if (kFailureValues.count(current) != 0 || (current == "requestNew" && *newState == "requestNew")) {
        // A failure value is left by the handler's own retry steps, not by a client. This branch
        // also refuses a repeated "requestNew", which would otherwise start a second request while
        // the first is under way.
        accepted = false;
    } else {
        m_logger.LogInfo() << "[VehicleCertsHandler] SetVehicleCertsCallbacks - Transition not allowed (none of the "
                              "conditions match)";
    }
    if (accepted && location) {
        // Stored before the library applies the update, because the installation started from
        // PostUpdate reads the certificate through this reference.
        UpdatePNCVehCertifRef(*location);
    }
    return accepted;
}

// Runs after the library has applied an accepted change and picks the action from the element's
// new state. It holds the lock throughout, so a timer expiry waits until the action is complete.
void VehCertsHandler::PostUpdate(const std::shared_ptr<Element>& element) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_logger.LogInfo() << "[VehicleCertsHandler] PostUpdate invoked. Sending certificate to manager...";
    // Taken as a copy, since the actions below may set a new state on the same element while this
    // value is still in use.
    const std::string state = element->GetPncVehicleCertificateState();
    Notify(element);
    // The status follows "available" only once the chain is installed.
    if (state == "requestNew") {
        // Changes the status in memory only; RequestNewReceived then also stores it, through
        // SetStatus.
        m_crtVehicleCertifState = Status::REQUEST_NEW;
    }
    m_updateFromClientReceived = true;
    if (state == "requestNew") {
        RequestNewReceived();
    } else if (state == "available") {
        AvailableReceived();
    } else if (state == "delete" || state == "deleteRequestNew") {
        DeleteReceived(state == "deleteRequestNew");
    } else if (state == "failedRootCertContainerOutdated") {
        // Must be tested before the set, which contains this value as well; otherwise it would be
        // handled as an ordinary backend failure.
        RootCertContainerOutdatedReceived();
    } else if (kFailureValues.count(state) != 0) {
        BackendFailureReceived(state);
    }
}

// Starts a request cycle on a client's demand: records the request, clears the causes left by
// earlier attempts, and then tries to make a CSR container.
void VehCertsHandler::RequestNewReceived() {
    m_requestNewTime = std::chrono::system_clock::now();
    m_requestNewReceived = true;
    SetStatus(Status::REQUEST_NEW);
    if (auto* diag = Diag("SetVehicleCertsCallbacks", 1)) {
        diag->ResetPncCauseFailureInstallationVehicleCertificateErrors();
        diag->ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors();
    }
    // "requestNew" is also accepted from "successful", so the element may still show the dates and
    // serial number of the previous certificate.
    RemoveStartExpirationFieldsOnZorn();
    RemoveVehicleCertificateIdFieldOnZorn();
    m_logger.LogInfo() << "[VehicleCertsHandler] requestNew received from backend";
    CreateContainerForClientRequest();
}

// Makes a container only when the key-pair delay has expired and authentic time is valid. When
// either is missing it just returns; m_requestNewReceived stays set, so that the expiry of the
// delay can still serve the request.
void VehCertsHandler::CreateContainerForClientRequest() {
    if (!m_keyPairInstallationDelayExpired || !m_authenticTimeValid) {
        m_logger.LogInfo() << "[VehicleCertsHandler] pncVehicleKeyPairInstallationDelay timer did not expire: "
                           << m_keyPairInstallationDelayExpired << " authentic time validity:" << m_authenticTimeValid;
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] pncVehicleKeyPairInstallationDelay timer expired";
    // Attempts go ahead with the counter at 0 to 4, which makes five in a row; the fifth leaves it
    // at 5 and the next call stops here. A container that is made sets it back to 0.
    if (m_csrBrantContainerRetryCounter > 4) {
        m_logger.LogInfo() << "[VehicleCertsHandler] Maximum retries for the creation of brant container reached ";
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] trying to create a CSR brant container, maximum number of retries "
                          "not reached";
    // Counted before the attempt, so that a failure uses up one try. Without a manager, `created`
    // stays false and the attempt counts as failed as well.
    ++m_csrBrantContainerRetryCounter;
    bool created = false;
    if (const auto manager = Manager()) {
        manager->CreateCSRBrant(created);
    }
    if (created) {
        m_logger.LogInfo() << "[VehicleCertsHandler] CSR brant container successfuly created";
        ContainerCreated("SetVehicleCertsCallbacks");
    } else {
        m_logger.LogInfo() << "[VehicleCertsHandler] creation of brant container failed";
        ContainerCreationFailed("m_idleCreateCSRBrantContainerTimer started");
    }
}

// The answer ends the wait, so both request timers are stopped and the stored CSR is dropped
// before the installation begins.
void VehCertsHandler::AvailableReceived() {
    m_logger.LogInfo() << "[VehicleCertsHandler] available received from backend";
    if (auto* diag = Diag("SetVehicleCertsCallbacks", 2)) {
        diag->ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors();
    }
    StopCreateVehicleCertifTimer();
    StopIdleCreateVehicleCertifTimer();
    RemoveCSRBrantContainerFromPersistency();
    InstallDeliveredCertificate();
}

// Reads the delivered chain through the stored reference and has the manager install it. A missing
// manager, an unknown certificate and a failed installation all take the failure path at the end.
void VehCertsHandler::InstallDeliveredCertificate() {
    const auto manager = Manager();
    // A certificate can be found only through a manager, so a non-null certificate also guarantees
    // the manager that is used below.
    const auto certificate = manager ? manager->GetCertificateFromCdn(m_vehicleCertificateRef) : nullptr;
    bool installed = false;
    if (!certificate) {
        // Counts as a failed installation, so that the element leaves "available" and a retry starts.
        m_logger.LogInfo() << "[VehicleCertsHandler] Given url for the vehicle certificate not found in CDN server";
    } else {
        m_logger.LogInfo() << "[VehicleCertsHandler]Base64 decoding certificate no longer done according to "
                              "SWR_L2_AO_PnC_1408";
        const std::string chain = certificate->GetBinaryData();
        m_logger.LogInfo() << "[VehicleCertsHandler]Vehicle certificate size" << chain.size();
        manager->InstallvehicleCertificate(chain, installed);
    }
    if (installed) {
        m_logger.LogInfo() << "[VehicleCertsHandler] installation of vehicle certificate successful";
        // A named string is needed because UpdatePNCVehCertifState takes a non-const reference,
        // which cannot bind to a literal.
        std::string successful = "successful";
        UpdatePNCVehCertifState(successful);
        SetStatus(Status::PRESENT);
        // The request is answered: a later key-pair delay expiry makes no container for it.
        m_requestNewReceived = false;
        if (auto* diag = Diag("SetVehicleCertsCallbacks", 3)) {
            diag->SetFailureInstallationVehicleCertificateFailedInstallationGeneric(Cause(false));
        }
        // The chain has been copied and installed by now, so the delivered object can go. This
        // also clears the reference, as it does on the failure path, where another installation
        // then needs a new delivery.
        RemoveVehicleCertContainerFromCdn();
        SendExternalEvent(ExternalEventId::ESMPncExtEvent_NewVehicleCertifInstalled);
        SetStartExpirationDateOnZorn();
        SetVehicleCertificateSerialNumberOnZorn();
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] installation of vehicle certificate failed";
    std::string failed = "failedInstallation";
    UpdatePNCVehCertifState(failed);
    RemoveVehicleCertContainerFromCdn();
    if (auto* diag = Diag("SetVehicleCertsCallbacks", 4)) {
        diag->SetFailureInstallationVehicleCertificateFailedInstallationGeneric(Cause(true));
    }
}

// Serves both "delete" and "deleteRequestNew". They share the deletion of the key pair and differ
// in what follows: the first ends in "notAvailable", the second goes on to a new request.
void VehCertsHandler::DeleteReceived(bool requestNew) {
    m_logger.LogInfo() << "[VehicleCertsHandler] " << (requestNew ? "deleteRequestNew" : "delete")
                       << " received from backend";
    StopCreateVehicleCertifTimer();
    if (auto* diag = Diag("SetVehicleCertsCallbacks", 5)) {
        diag->ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate();
    }
    bool deleted = false;
    if (const auto manager = Manager()) {
        manager->DeleteVehicleKeyPair(deleted);
    }
    if (!deleted) {
        m_logger.LogInfo() << "[VehicleCertsHandler] failed to delete vehicle key pair";
        std::string failed = "failedDeletionVehCert";
        UpdatePNCVehCertifState(failed);
        if (auto* diag = Diag("SetVehicleCertsCallbacks", 6)) {
            diag->SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction(Cause(true));
        }
        // Leaves before the fields and the status are touched, so the element goes on showing the
        // certificate's dates and serial number. From "failedDeletionVehCert" a client may send
        // either deletion value again.
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] Vehicle key pair successfuly deleted";
    RemoveStartExpirationFieldsOnZorn();
    RemoveVehicleCertificateIdFieldOnZorn();
    if (!requestNew) {
        std::string notAvailable = "notAvailable";
        UpdatePNCVehCertifState(notAvailable);
    }
    SetStatus(requestNew ? Status::REQUEST_NEW : Status::NOT_PRESENT);
    SendExternalEvent(ExternalEventId::ESMPncExtEvent_VehicleCertifDeleted);
    if (requestNew) {
        MoveToRequestNewState();
    }
}

// Handles the failure answers other than the outdated root certificate container: sets the
// matching diagnosis cause, discards the refused container and hands over to the retry.
void VehCertsHandler::BackendFailureReceived(const std::string& state) {
    m_logger.LogInfo() << "[VehicleCertsHandler] " << state << " received from backend";
    StopCreateVehicleCertifTimer();
    using Setter = void (pnc::diag::DiagInterface::*)(pnc::diag::DiagInterface::ERROR_STATUS);
    static const std::map<std::string, Setter> kCauses = {
        {"failedInvalidAuthCode", &pnc::diag::DiagInterface::SetFailureInstallationVehicleCertificateFailedInvalidAuthCode},
        {"failedInvalidEcuSerialNr",
         &pnc::diag::DiagInterface::SetFailureInstallationVehicleCertificateFailedInvalidECUSerialNr},
        {"failedInvalidPcidVin", &pnc::diag::DiagInterface::SetFailureInstallationVehicleCertificateFailedInvalidPcid},
        {"failedInvalidRootCertContId",
         &pnc::diag::DiagInterface::SetFailureInstallationVehicleCertificateFailedInvalidRootCertContId},
        {"failedInvalidVehicleCertSignReq",
         &pnc::diag::DiagInterface::SetFailureInstallationVehicleCertificateFailedInvalidVehCertSignReq},
        {"failedInvalidReq", &pnc::diag::DiagInterface::SetFailureInstallationVehicleCertificateFailedInvalidReq},
        {"failedSessioncounterParity",
         &pnc::diag::DiagInterface::SetFailureCommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity},
    };
    // Not every failure value has an entry. "failedInvalidActionId", "failedTimeoutCuZepReq",
    // "failedTimeoutCuZepRes" and "failed" set no cause here but are cleaned up and retried like
    // the others.
    if (const auto cause = kCauses.find(state); cause != kCauses.end()) {
        if (auto* diag = Diag("SetVehicleCertsCallbacks", 7)) {
            (diag->*(cause->second))(Cause(true));
        }
    }
    // The old container goes before the retry starts. Removed afterwards, the deletion could hit a
    // new container published under the same member reference.
    RemoveCSRBrantContainerFromPersistency();
    RemoveCSRBrantContainerFromCdn();
    RetryProcedure(state);
}

// Treats the outdated answer by time. Within the limit, 240000 ms by default, it leads to a retry;
// beyond it, the cause is set and no retry is started here. The refused container is discarded in
// both cases.
void VehCertsHandler::RootCertContainerOutdatedReceived() {
    m_logger.LogInfo() << "[VehicleCertsHandler] failedRootCertContainerOutdated received from backend";
    StopCreateVehicleCertifTimer();
    RemoveCSRBrantContainerFromPersistency();
    RemoveCSRBrantContainerFromCdn();
    if (IsCreateVehicleTimeoutRCCExpired()) {
        m_logger.LogInfo() << "[VehicleCertsHandler] failedRootCertContainerOutdated received from backend and "
                              "timeoutRCC expired";
        if (auto* diag = Diag("SetVehicleCertsCallbacks", 8)) {
            diag->SetFailureRootCertificateContainerOutdated(Cause(true));
        }
    } else {
        m_logger.LogInfo() << "[VehicleCertsHandler] failedRootCertContainerOutdated received from backend and "
                              "timeoutRCC not expired";
        RetryProcedureTimeoutRCCNotExpired();
    }
}

}  // namespace pnc::pnc_zorn::resource_handlers
