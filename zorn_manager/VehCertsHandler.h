#pragma once

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "diagnostics/DiagInterface.h"
#include "platform/log/Logger.h"
#include "pnc_state/AuthentictimeMonitorObserverIntf.h"
#include "pnc_state/CStateMachinePnCExternalEvent.h"
#include "zorn_manager/VehCertsHandlerInterface.h"
#include "zorn_manager/VehCertsTimer.h"

namespace pnc::pnc_zorn::resource_handlers {

// The pncVehicleCertificates resource: the vehicle certificate from its
// request to its renewal. It publishes a signed CSR container through "cdn",
// waits for the backend's answer on the element, has the delivered chain
// installed, shows state, dates and serial number, retries within fixed
// limits and renews the certificate 30 days before it expires.
//
// One recursive lock serialises the handler: every entry point (Init, Update,
// the authentic-time event, the manager's state and reference calls, the
// factory reset, both client callbacks and every timer expiry) holds it for
// its whole run, so two CSR containers are never made at once. The manager's
// calls back into the handler come on the same thread and re-enter it. The timers are deadlines
// served by worker threads (VehCertsTimer); Stop and the destructor end and
// join those workers without the lock, and nothing starts afterwards.
//
// The callbacks it installs on the element hold it weakly: the element lives
// in a resource that it holds.
class VehCertsHandler : public pnc::pnc_service::authentictime_monitor::AuthentictimeMonitorObserverIntf,
                        public VehCertsHandlerInterface,
                        public std::enable_shared_from_this<VehCertsHandler> {
public:
    using Status = pnc::pnc_diag_utilities::PNC_VEHICLE_CERTIFICATE_STATUS;

    struct Periods {
        // The wait for the backend's answer to a published container; also
        // the limit after which "failedRootCertContainerOutdated" counts as
        // the container outdated.
        std::chrono::milliseconds createVehicleCertif{240000};
        std::chrono::milliseconds idleCreateVehicleCertif{30000};
        std::chrono::milliseconds keyPairInstallationDelay{60000};
        std::chrono::milliseconds idleCreateCSRBrantContainer{30000};
    };

    VehCertsHandler();
    explicit VehCertsHandler(Periods periods);
    ~VehCertsHandler() override;

    void SetDiagRef(std::shared_ptr<pnc::diag::DiagInterface> diagnostics) override;
    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_VEH> manager) override;
    void SetPNCStateMachineRef(
        std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) override;
    void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) override;
    void SetVehicleCertsRef(std::shared_ptr<ZornServer::PncVehicleCertificates> vehicleCertificates) override;
    void Update() override;
    void Init() override;
    void UpdatePNCVehCertifState(std::string& state) override;
    void UpdatePNCVehCertifSigningRequestRef(std::string& reference) override;
    void Stop() override;
    void FactoryReset() override;
    void ShowInstalledCertificate() override;
    void AuthentictimeMonitorUpdate(pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType event) override;

private:
    using Element = ZornServer::PncVehicleCertificateObject;
    using ExternalEventId =
        pnc::pnc_service::pnc_sm_pnc::pnc_sm_events::CStateMachinePnCExternalEvent::ESMPncExternalEvent;

    // Start-up and system-side state (VehCertsHandler.cpp).
    void setVehicvZornProperties(const std::shared_ptr<Element>& element);
    void updateVehicleCrtState();
    // What authentic time brings: the key-pair delay, the element's state
    // from the status and the token, and a container when one is needed.
    void StartWithAuthenticTime();
    void CheckAuthenticTimeValidity();
    void SetZornVehicleCertificateState(const std::shared_ptr<Element>& element, const std::string& state);
    void UpdatePNCVehCertifRef(const std::string& reference);
    std::shared_ptr<Element> ConvertStringToJson(const std::string& reference, const std::string& name) const;
    static std::shared_ptr<Element> ConvertStringToJsonAfterPostFromClient(const std::string& reference,
                                                                           const std::string& name);
    void SetStartExpirationDateOnZorn();
    void UpdatePNCVehCertifTimestamps(const zorn::format::DateTime& start, const zorn::format::DateTime& end);
    void SetVehicleCertificateSerialNumberOnZorn();
    void RemoveStartExpirationFieldsOnZorn();
    void RemoveVehicleCertificateIdFieldOnZorn();
    void RemoveVehicleCertContainerFromCdn();
    void RemoveCSRBrantContainerFromCdn();
    // Deletes the store object that the reference names and forgets the
    // reference; an empty reference names none and is not looked up.
    void DeleteFromCdn(std::string& reference);
    // The store's removal of "csr" throws when its write fails: logged here.
    void RemoveCSRBrantContainerFromPersistency();
    // The status in memory and, through the manager, in the store.
    void SetStatus(Status status);
    void SendExternalEvent(ExternalEventId event);
    void Notify(const std::shared_ptr<Element>& element);
    std::vector<std::shared_ptr<Element>> Elements() const;
    std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_VEH> Manager() const;
    // The diagnostics, or an error line "VehCertsHandler::<operation>: <position>
    // DiagInterface pointer is NULL".
    pnc::diag::DiagInterface* Diag(const char* operation, int position) const;
    static pnc::diag::DiagInterface::ERROR_STATUS Cause(bool active);

    // Client updates (VehCertsHandler_ClientUpdates.cpp).
    void SetVehicleCertsCallbacks();
    bool Vehicle_POSTPreUpdateCallback(const ara::rest::ogm::Object& body, const std::shared_ptr<Element>& element);
    void PostUpdate(const std::shared_ptr<Element>& element);
    void RequestNewReceived();
    void AvailableReceived();
    void DeleteReceived(bool requestNew);
    void BackendFailureReceived(const std::string& state);
    void RootCertContainerOutdatedReceived();
    void CreateContainerForClientRequest();
    void InstallDeliveredCertificate();

    // Timers and retries (VehCertsHandler_Timers.cpp).
    void HandleCsrPending();
    void StopCreateVehicleCertifTimer();
    void StopIdleCreateVehicleCertifTimer();
    void StopIdleCreateBrantContainerTimer();
    void StartCreateVehicleCertifTimer();
    void StartIdleCreateVehicleCertifTimer(void (VehCertsHandler::*expiry)());
    void StartKeyPairInstallationDelayTimer();
    void StartIdleCreateCSRBrantContainerTimer();
    void TimeoutCreateVehicleCertifEventCallback();
    void TimeoutIdleCreateVehCertifEventCallback();
    void TimeoutMaxIdleCreateVehCertifEventCallback();
    void TimeoutVehicleKeyPairInstallationDelayCallback();
    void TimeoutIdleCreateCSRBrantContainerCallback();
    void RetryProcedure(const std::string& state);
    void InstallationRetry();
    void RetryProcedureTimeoutRCCNotExpired();
    bool IsCreateVehicleTimeoutRCCExpired() const;
    void MoveToRequestNewState();
    void UpdateCSRBrantContainerState(const std::string& containerState);
    // The failure steps after a container that could not be made; `started`
    // is the line that tells the container retry has started.
    void ContainerCreationFailed(const char* started);
    // A new container has been made: state "valid", counter 0, both creation
    // causes cleared (`operation` names the caller in the diagnosis lines).
    void ContainerCreated(const char* operation);
    // One step of the request cycle's counter; true when the limit is reached
    // (the counter then returns to 0).
    bool CountCreateVehicleCertifRetry();
    // A timer's expiry: the member function run under the handler lock.
    std::function<void()> Expiry(void (VehCertsHandler::*expiry)());

    const Periods m_periods;
    ara::log::Logger& m_logger;
    mutable std::recursive_mutex m_lock;

    std::shared_ptr<pnc::diag::DiagInterface> m_diagnostics;
    // Held weakly: the manager holds this handler.
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_VEH> m_manager;
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> m_stateMachine;
    std::shared_ptr<zorn::server::cdn::Certificates> m_cdnCertificates;
    std::shared_ptr<ZornServer::PncVehicleCertificates> m_vehicleCertificates;

    Status m_crtVehicleCertifState = Status::INVALID;
    bool m_authenticTimeValid = false;
    bool m_keyPairInstallationDelayExpired = false;
    bool m_requestNewReceived = false;
    bool m_updateFromClientReceived = false;
    // The request cycle ran out of retries and waits for its next trigger,
    // the daily check among them.
    bool m_requestCycleEnded = false;
    std::string m_csrBrantContainerState = "not_created";
    // Each names a store object until the handler deletes it, then nothing:
    // every object is deleted once, and a later deletion (another answer, a
    // new container, a factory reset) has nothing left to look for.
    std::string m_vehicleCertificateSigningRequestRef;
    std::string m_vehicleCertificateRef;
    // Only the expiration: the daily check needs no start date.
    boost::gregorian::date m_vehicleCertificateExpirationDate;
    std::chrono::system_clock::time_point m_requestNewTime;
    std::uint8_t m_createVehicleCertifRetryCounter = 0;
    std::uint8_t m_csrBrantContainerRetryCounter = 0;

    bool m_createVehicleCertifTimerRunning = false;
    bool m_idleCreateVehicleCertifTimerRunning = false;
    bool m_idleCreateCSRBrantContainerTimerRunning = false;
    // After the lock: their workers take it.
    VehCertsTimer m_createVehicleCertifTimer;
    VehCertsTimer m_idleCreateVehicleCertifTimer;
    VehCertsTimer m_vehicleKeyPairInstallationDelayTimer;
    VehCertsTimer m_idleCreateCSRBrantContainerTimer;
};

}  // namespace pnc::pnc_zorn::resource_handlers
