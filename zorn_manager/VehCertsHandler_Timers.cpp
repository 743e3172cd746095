// The four timers of the vehicle certificate handler, its two retry counters
// and the renewal step.
#include "platform/log/Logging.h"
#include "zorn_manager/VehCertsHandler.h"

namespace pnc::pnc_zorn::resource_handlers {

// The closure keeps a bare this pointer, so it must not run once the handler is gone. The timer
// runs it with the handler's lock held.
std::function<void()> VehCertsHandler::Expiry(void (VehCertsHandler::*expiry)()) {
    return [this, expiry] { (this->*expiry)(); };
}

// Begins the wait for the client's answer: old failure causes are cleared and the create timer
// gets a full period. The retry counter is left as it is, so csrPending alone grants no new
// retries.
void VehCertsHandler::HandleCsrPending() {
    m_logger.LogInfo() << "[VehicleCertsHandler]UpdatePNCVehCertifState csrPending";
    if (auto* diag = Diag("HandleCsrPending", 1)) {
        diag->ResetPncCauseFailureInstallationVehicleCertificateErrors();
        diag->ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors();
    }
    // A published container answers a client's "requestNew": a later key-pair
    // delay expiry makes none for it.
    m_requestNewReceived = false;
    m_requestCycleEnded = false;
    StartCreateVehicleCertifTimer();
    m_logger.LogInfo() << "[VehicleCertsHandler] m_createVehicleCertifTimer started";
}

void VehCertsHandler::StopCreateVehicleCertifTimer() {
    m_logger.LogInfo() << "[VehicleCertsHandler] StopCreateVehicleCertifTimer stopping";
    // The flag means started and not stopped since, not that a deadline is pending: the expiry
    // callbacks leave it true. Stopping a timer that has already fired only raises its generation.
    if (!m_createVehicleCertifTimerRunning) {
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] m_createVehicleCertifTimer stopping";
    m_createVehicleCertifTimer.Stop();
    m_createVehicleCertifTimerRunning = false;
    m_logger.LogInfo() << "[VehicleCertsHandler] m_createVehicleCertifTimer stopped";
}

void VehCertsHandler::StopIdleCreateVehicleCertifTimer() {
    m_logger.LogInfo() << "[VehicleCertsHandler] StopIdleCreateVehicleCertifTimer enter";
    if (!m_idleCreateVehicleCertifTimerRunning) {
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] m_idleCreateVehicleCertifThread stopping";
    m_idleCreateVehicleCertifTimer.Stop();
    m_idleCreateVehicleCertifTimerRunning = false;
    m_logger.LogInfo() << "[VehicleCertsHandler] m_idleCreateVehicleCertifTimer stopped";
}

void VehCertsHandler::StopIdleCreateBrantContainerTimer() {
    m_logger.LogInfo() << "[VehicleCertsHandler] StopIdleCreateBrantContainerTimer enter";
    if (!m_idleCreateCSRBrantContainerTimerRunning) {
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] m_idleCreateCRSBrantContainerThread stopping";
    m_idleCreateCSRBrantContainerTimer.Stop();
    m_idleCreateCSRBrantContainerTimerRunning = false;
    m_logger.LogInfo() << "[VehicleCertsHandler] m_idleCreateCRSBrantContainerThread stopped";
}

void VehCertsHandler::StartCreateVehicleCertifTimer() {
    StopCreateVehicleCertifTimer();
    m_createVehicleCertifTimer.Start(m_periods.createVehicleCertif,
                                     Expiry(&VehCertsHandler::TimeoutCreateVehicleCertifEventCallback));
    m_createVehicleCertifTimerRunning = true;
    // Each wait counts only the updates that arrive within it. A true left from the previous
    // period would let the expiry callback take an old update for a new one.
    m_updateFromClientReceived = false;
}

// This timer is the pause between attempts, and the caller picks what follows:
// TimeoutMaxIdleCreateVehCertifEventCallback only waits for the client once more, while
// TimeoutIdleCreateVehCertifEventCallback sets requestNew and creates a new container.
void VehCertsHandler::StartIdleCreateVehicleCertifTimer(void (VehCertsHandler::*expiry)()) {
    StopIdleCreateVehicleCertifTimer();
    m_idleCreateVehicleCertifTimer.Start(m_periods.idleCreateVehicleCertif, Expiry(expiry));
    m_idleCreateVehicleCertifTimerRunning = true;
}

void VehCertsHandler::StartKeyPairInstallationDelayTimer() {
    m_vehicleKeyPairInstallationDelayTimer.Stop();
    m_vehicleKeyPairInstallationDelayTimer.Start(
        m_periods.keyPairInstallationDelay, Expiry(&VehCertsHandler::TimeoutVehicleKeyPairInstallationDelayCallback));
}

void VehCertsHandler::StartIdleCreateCSRBrantContainerTimer() {
    StopIdleCreateBrantContainerTimer();
    m_idleCreateCSRBrantContainerTimer.Start(m_periods.idleCreateCSRBrantContainer,
                                             Expiry(&VehCertsHandler::TimeoutIdleCreateCSRBrantContainerCallback));
    m_idleCreateCSRBrantContainerTimerRunning = true;
}

// Returns true when the retries are used up. From 0, calls one to four give false; the fifth sets
// the counter back to 0, marks the cycle ended and gives true. The create timeout, RetryProcedure
// and InstallationRetry share the counter, so two timeouts and two failed installations leave no
// retry for the next failure of either kind.
bool VehCertsHandler::CountCreateVehicleCertifRetry() {
    ++m_createVehicleCertifRetryCounter;
    if (m_createVehicleCertifRetryCounter <= 4) {
        return false;
    }
    m_createVehicleCertifRetryCounter = 0;
    m_requestCycleEnded = true;
    return true;
}

// Judges the wait begun by StartCreateVehicleCertifTimer. With the counter at 0 and no answer at
// all, there are five waits and four pauses: expiries one to four each start a pause, the fifth
// reports the maximum and starts nothing.
void VehCertsHandler::TimeoutCreateVehicleCertifEventCallback() {
    m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutCreateVehicleCertifEventCallback - timer expired...";
    if (auto* diag = Diag("TimeoutCreateVehicleCertifEventCallback", 1)) {
        diag->SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU(Cause(true));
    }
    // An update alone is not enough: the certificate state must also be PRESENT. PRESENT from
    // before, with no update in this period, counts as a failed attempt too.
    if (m_updateFromClientReceived && m_crtVehicleCertifState == Status::PRESENT) {
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler]TimeoutCreateVehicleCertifEventCallback Update from client not "
                          "received or not expected state -> retry"
                       << m_updateFromClientReceived << " " << static_cast<int>(m_crtVehicleCertifState);
    // The pause is stopped before counting, so that the return at the maximum leaves no earlier
    // pause pending that could start another attempt.
    StopIdleCreateVehicleCertifTimer();
    if (CountCreateVehicleCertifRetry()) {
        m_logger.LogInfo() << "[VehicleCertsHandler]TimeoutCreateVehicleCertifEventCallback Maximum number of retries "
                              "reached";
        if (auto* diag = Diag("TimeoutCreateVehicleCertifEventCallback", 2)) {
            diag->SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ(
                Cause(true));
            diag->SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES(
                Cause(true));
        }
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler]TimeoutCreateVehicleCertifEventCallback "
                          "m_idleCreateVehicleCertifTimer starting";
    StartIdleCreateVehicleCertifTimer(&VehCertsHandler::TimeoutMaxIdleCreateVehCertifEventCallback);
    m_logger.LogInfo() << "[VehicleCertsHandler]TimeoutCreateVehicleCertifEventCallback "
                          "m_idleCreateVehicleCertifTimer timer started";
}

void VehCertsHandler::TimeoutMaxIdleCreateVehCertifEventCallback() {
    StartCreateVehicleCertifTimer();
    m_logger.LogInfo() << "[VehicleCertsHandler] m_createVehicleCertifTimer started";
}

// Counts a failure and, while retries remain, pauses before a new requestNew. The state matters
// only at the maximum: "failedTimeoutCuZepRes" sets just the CUZEPRES cause,
// "failedTimeoutCuZepReq" just the CUZEPREQ one, and other text sets both.
void VehCertsHandler::RetryProcedure(const std::string& state) {
    StopIdleCreateVehicleCertifTimer();
    if (CountCreateVehicleCertifRetry()) {
        m_logger.LogInfo() << "[VehicleCertsHandler]RetryProcedure Maximum number of retries reached";
        if (auto* diag = Diag("RetryProcedure", 1)) {
            if (state != "failedTimeoutCuZepRes") {
                diag->SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ(
                    Cause(true));
            }
            if (state != "failedTimeoutCuZepReq") {
                diag->SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES(
                    Cause(true));
            }
        }
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler]RetryProcedure m_idleCreateVehicleCertifTimer starting";
    StartIdleCreateVehicleCertifTimer(&VehCertsHandler::TimeoutIdleCreateVehCertifEventCallback);
    m_logger.LogInfo() << "[VehicleCertsHandler]RetryProcedure m_idleCreateVehicleCertifTimer timer started";
}

// Takes the same steps as RetryProcedure but has no state to tell the two causes apart, so both
// are set when the shared counter runs out.
void VehCertsHandler::InstallationRetry() {
    StopIdleCreateVehicleCertifTimer();
    if (CountCreateVehicleCertifRetry()) {
        m_logger.LogInfo() << "[VehicleCertsHandler]UpdatePNCVehCertifState Maximum number of retries reached";
        if (auto* diag = Diag("UpdatePNCVehCertifState", 2)) {
            diag->SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ(
                Cause(true));
            diag->SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES(
                Cause(true));
        }
        return;
    }
    StartIdleCreateVehicleCertifTimer(&VehCertsHandler::TimeoutIdleCreateVehCertifEventCallback);
}

void VehCertsHandler::TimeoutIdleCreateVehCertifEventCallback() {
    m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutIdleCreateVehCertifEventCallback - timer expired...";
    MoveToRequestNewState();
}

// Begins a new request. The elements are published with requestNew before the container is
// attempted, because a failed attempt reports failedCreateCsr afterwards; in the reverse order
// requestNew would hide that failure.
void VehCertsHandler::MoveToRequestNewState() {
    for (const auto& element : Elements()) {
        m_logger.LogInfo() << "[VehicleCertsHandler]MoveToRequestNewState requestNew state set on zorn";
        element->SetPncVehicleCertificateState("requestNew");
        Notify(element);
    }
    if (auto* diag = Diag("MoveToRequestNewState", 1)) {
        diag->ResetPncCauseFailureInstallationVehicleCertificateErrors();
        diag->ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors();
    }
    SetStatus(Status::REQUEST_NEW);
    // Taken before the container is created, so the time spent creating it counts toward the
    // period that IsCreateVehicleTimeoutRCCExpired checks.
    m_requestNewTime = std::chrono::system_clock::now();
    // Starts as false so that a null manager, with which no creation is attempted, takes the
    // failure path and its timed retry.
    bool created = false;
    if (const auto manager = Manager()) {
        manager->CreateCSRBrant(created);
    }
    if (created) {
        m_logger.LogInfo() << "[VehicleCertsHandler]Brant container created successfuly";
        ContainerCreated("MoveToRequestNewState");
    } else {
        m_logger.LogInfo() << "[VehicleCertsHandler]Creation of brant container failed";
        ContainerCreationFailed("[VehicleCertsHandler]m_idleCreateCSRBrantContainerTimer started");
    }
}

// Requests anew at once, without the idle pause and without adding to
// m_createVehicleCertifRetryCounter.
void VehCertsHandler::RetryProcedureTimeoutRCCNotExpired() {
    m_logger.LogInfo() << "[VehicleCertsHandler] RetryProcedureTimeoutRCCNotExpired";
    MoveToRequestNewState();
}

// Measures from the time MoveToRequestNewState stored. chrono brings both sides to a common unit,
// and the comparison is strict: with a period of 1500 ms, an elapsed 1.5 s has not expired yet.
bool VehCertsHandler::IsCreateVehicleTimeoutRCCExpired() const {
    const std::chrono::duration<double> elapsed = std::chrono::system_clock::now() - m_requestNewTime;
    return elapsed > m_periods.createVehicleCertif;
}

// Ends a run of failed creations. A pending container timer is not stopped here; its expiry finds
// "valid", creates nothing and just clears the causes and the counter again.
void VehCertsHandler::ContainerCreated(const char* operation) {
    m_csrBrantContainerState = "valid";
    m_csrBrantContainerRetryCounter = 0;
    if (auto* diag = Diag(operation, 9)) {
        diag->SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq(Cause(false));
        diag->SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS(
            Cause(false));
    }
}

// Publishes the failure and arranges a timed retry. The counter is not raised here: the key-pair
// delay callback counts before it tries, while an attempt from MoveToRequestNewState is not
// counted.
void VehCertsHandler::ContainerCreationFailed(const char* started) {
    std::string failed = "failedCreateCsr";
    UpdatePNCVehCertifState(failed);
    RemoveStartExpirationFieldsOnZorn();
    RemoveVehicleCertificateIdFieldOnZorn();
    if (auto* diag = Diag("ContainerCreationFailed", 1)) {
        diag->SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq(Cause(true));
    }
    StartIdleCreateCSRBrantContainerTimer();
    m_logger.LogInfo() << started;
    // The expiry callback retries only while this is "invalid". The timer has already been
    // started, but its callback must first get the handler's lock and so sees the new value.
    m_csrBrantContainerState = "invalid";
    m_requestCycleEnded = false;
}

void VehCertsHandler::TimeoutVehicleKeyPairInstallationDelayCallback() {
    m_keyPairInstallationDelayExpired = true;
    m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutVehicleKeyPairInstallationDelayCallback - timer expired...";
    if (!m_requestNewReceived) {
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutVehicleKeyPairInstallationDelayCallback - "
                          "vehicleKeyPairInstallationDelay timer expired and requestNew received from backend ";
    // Checked before the increment, so values 0 to 4 may still try and 5 may not. The container
    // timer's retries use the same counter: a first failure here raises it from 0 to 1 and leaves
    // four of them.
    if (m_csrBrantContainerRetryCounter > 4) {
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutVehicleKeyPairInstallationDelayCallback - try to create CSR "
                          "brant container, maximum retries not reached ";
    ++m_csrBrantContainerRetryCounter;
    bool created = false;
    if (const auto manager = Manager()) {
        manager->CreateCSRBrant(created);
    }
    if (created) {
        m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutVehicleKeyPairInstallationDelayCallback - creation of "
                              "brant container successful";
        ContainerCreated("TimeoutVehicleKeyPairInstallationDelayCallback");
    } else {
        m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutVehicleKeyPairInstallationDelayCallback - creation of "
                              "brant container failed";
        ContainerCreationFailed("[VehicleCertsHandler] TimeoutVehicleKeyPairInstallationDelayCallback - "
                                "m_idleCreateCSRBrantContainerTimer started");
    }
}

// Chooses between another attempt, a quiet end after success and giving up. After a failed attempt
// from MoveToRequestNewState with the counter at 0, the expiries at 0 to 4 each try again and
// raise it to 5 in the end; the sixth expiry, with the state still "invalid", sets the maximum
// cause.
void VehCertsHandler::TimeoutIdleCreateCSRBrantContainerCallback() {
    m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutIdleCreateCSRBrantContainerCallback - timer expired...";
    if (m_csrBrantContainerRetryCounter <= 4 && m_csrBrantContainerState == "invalid") {
        m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutIdleCreateCSRBrantContainerCallback - timer expired, "
                              "container state is invalid and max retries not reached -> retry";
        UpdateCSRBrantContainerState("invalid");
        return;
    }
    if (m_csrBrantContainerState == "valid") {
        m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutIdleCreateCSRBrantContainerCallback - timer expired, "
                              "container state is valid";
        if (auto* diag = Diag("TimeoutIdleCreateCSRBrantContainerCallback", 1)) {
            diag->SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq(Cause(false));
            diag->SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS(
                Cause(false));
        }
    } else {
        m_logger.LogInfo() << "[VehicleCertsHandler] TimeoutIdleCreateCSRBrantContainerCallback - timer expired, "
                              "container state is not valid and max number of retries reached";
        if (auto* diag = Diag("TimeoutIdleCreateCSRBrantContainerCallback", 2)) {
            diag->SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS(
                Cause(true));
        }
        m_requestCycleEnded = true;
    }
    // Both endings clear the counter. Left at 5, it would make the next failed creation give up at
    // its first expiry and would stop the key-pair delay callback from trying.
    m_csrBrantContainerRetryCounter = 0;
}

// Makes one more container attempt; text other than "invalid" is ignored. A failure publishes
// failedCreateCsr, removes the certificate fields and starts the timer, whose expiry comes back
// here while retries remain.
void VehCertsHandler::UpdateCSRBrantContainerState(const std::string& containerState) {
    m_logger.LogInfo() << "[VehicleCertsHandler] UpdateCSRBrantContainerState...";
    if (containerState != "invalid") {
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] UpdateCSRBrantContainerState container state invalid";
    m_idleCreateCSRBrantContainerTimer.Stop();
    m_logger.LogInfo() << "[VehicleCertsHandler] UpdateCSRBrantContainerState m_idleCreateCSRBrantContainerTimer "
                          "stopped";
    ++m_csrBrantContainerRetryCounter;
    // The Start below bypasses StartIdleCreateCSRBrantContainerTimer, which otherwise sets this
    // flag. With the flag false, StopIdleCreateBrantContainerTimer would return early and leave
    // the retry pending.
    m_idleCreateCSRBrantContainerTimerRunning = true;
    bool created = false;
    if (const auto manager = Manager()) {
        manager->CreateCSRBrant(created);
    }
    m_csrBrantContainerState = created ? "valid" : "invalid";
    if (created) {
        return;
    }
    std::string failed = "failedCreateCsr";
    UpdatePNCVehCertifState(failed);
    RemoveStartExpirationFieldsOnZorn();
    RemoveVehicleCertificateIdFieldOnZorn();
    if (auto* diag = Diag("UpdateCSRBrantContainerState", 1)) {
        diag->SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq(Cause(true));
    }
    // The retry starts its own timer again instead of waiting nested in it.
    m_idleCreateCSRBrantContainerTimer.Start(m_periods.idleCreateCSRBrantContainer,
                                             Expiry(&VehCertsHandler::TimeoutIdleCreateCSRBrantContainerCallback));
    m_logger.LogInfo() << "[VehicleCertsHandler] UpdateCSRBrantContainerState creation of csr brant container failed, "
                          "m_idleCreateCSRBrantContainerTimer started";
}

}  // namespace pnc::pnc_zorn::resource_handlers
