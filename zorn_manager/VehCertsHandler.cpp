/*
 * Derives the vehicle certificate state shown to clients from the manager's status, the TEE and
 * authentic time, has a signing request container made when a certificate is needed, and shows
 * dates and serial number of an installed one. Init publishes the element; once authentic time is
 * there, setVehicvZornProperties settles the status and updateVehicleCrtState acts on it, in that
 * order. Update later compares the expiry date with today and moves to a new request when it is
 * due. Entry points such as Init, Update and FactoryReset lock one recursive mutex, which the four
 * timers are given too; helpers that take no lock work on the state it guards.
 */
#include "zorn_manager/VehCertsHandler.h"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <exception>
#include <tuple>

#include "platform/log/Logging.h"
#include "pnc_state/CStateMachinePnCEvent.h"
#include "zorn_manager/AuthenticTime.h"
#include "zorn_model/cdn/Certificate.h"

namespace pnc::pnc_zorn::resource_handlers {

using pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType;

VehCertsHandler::VehCertsHandler() : VehCertsHandler(Periods{}) {}

// The timers are handed m_lock and m_logger, so both have to be declared before them in the class:
// members are initialised in declaration order, whatever the order of this list.
VehCertsHandler::VehCertsHandler(Periods periods)
    : m_periods(periods),
      m_logger(ara::log::CreateLogger("VHND", "Plug and charge Vehicle Certificate handler")),
      m_createVehicleCertifTimer(m_lock, m_logger, "[VehicleCertsHandler] m_createVehicleCertifTimer"),
      m_idleCreateVehicleCertifTimer(m_lock, m_logger, "[VehicleCertsHandler] m_idleCreateVehicleCertifTimer"),
      m_vehicleKeyPairInstallationDelayTimer(m_lock, m_logger,
                                             "[VehicleCertsHandler] m_vehicleKeyPairInstallationDelayTimer"),
      m_idleCreateCSRBrantContainerTimer(m_lock, m_logger,
                                         "[VehicleCertsHandler] m_idleCreateCSRBrantContainerTimer") {}

// Ends the timers while the members still exist, as an expiry running later would work on
// destroyed state.
VehCertsHandler::~VehCertsHandler() {
    m_logger.LogInfo() << "~VehCertsHandler()";
    Stop();
}

// Takes no lock, although the timers share m_lock: holding it across a Shutdown that waits for a
// running expiry would deadlock.
void VehCertsHandler::Stop() {
    m_createVehicleCertifTimer.Shutdown();
    m_idleCreateVehicleCertifTimer.Shutdown();
    m_vehicleKeyPairInstallationDelayTimer.Shutdown();
    m_idleCreateCSRBrantContainerTimer.Shutdown();
}

void VehCertsHandler::SetDiagRef(std::shared_ptr<pnc::diag::DiagInterface> diagnostics) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_diagnostics = std::move(diagnostics);
}

void VehCertsHandler::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_VEH> manager) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_manager = manager;
}

void VehCertsHandler::SetPNCStateMachineRef(
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_stateMachine = std::move(stateMachine);
}

void VehCertsHandler::SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_cdnCertificates = std::move(certificates);
}

void VehCertsHandler::SetVehicleCertsRef(std::shared_ptr<ZornServer::PncVehicleCertificates> vehicleCertificates) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_vehicleCertificates = std::move(vehicleCertificates);
}

// Null once the manager is gone, so callers test the result. The returned pointer keeps the
// manager alive while they use it.
std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_VEH> VehCertsHandler::Manager() const { return m_manager.lock(); }

// Empty when no resource has been set, which turns the loops over the elements into no-ops instead
// of needing a check in each method.
std::vector<std::shared_ptr<VehCertsHandler::Element>> VehCertsHandler::Elements() const {
    return m_vehicleCertificates ? m_vehicleCertificates->GetPncVehicleCertificateObjects()
                                 : std::vector<std::shared_ptr<Element>>{};
}

// Without a manager or server the element keeps its new values, but no notification goes out.
void VehCertsHandler::Notify(const std::shared_ptr<Element>& element) {
    const auto manager = Manager();
    if (const auto server = manager ? manager->GetZornServer() : nullptr) {
        server->Notify(element, 0);
    }
}

// Logs a null pointer with the operation and position given, so that the line tells which call met
// it. The caller still has to test the result before using it.
pnc::diag::DiagInterface* VehCertsHandler::Diag(const char* operation, int position) const {
    if (!m_diagnostics) {
        m_logger.LogError() << "VehCertsHandler::" << operation << ": " << position << " DiagInterface pointer is NULL";
    }
    return m_diagnostics.get();
}

pnc::diag::DiagInterface::ERROR_STATUS VehCertsHandler::Cause(bool active) {
    return active ? pnc::diag::DiagInterface::ERROR_STATUS::ERROR_ACTIVE
                  : pnc::diag::DiagInterface::ERROR_STATUS::ERROR_NOT_ACTIVE;
}

// Writes the status to the member and to the manager, from which Init reads it; assigning the
// member alone would let the two drift apart. Without a manager just the member changes.
void VehCertsHandler::SetStatus(Status status) {
    m_crtVehicleCertifState = status;
    if (const auto manager = Manager()) {
        manager->SetVehicleCertificateStatus(status);
    }
}

// The order counts. The status is read first because the later steps decide by it. The element
// gets its state and name before Add, so that it is not published without them.
// updateVehicleCrtState runs after Add because it writes dates and serial number through
// Elements(), which takes the elements from the resource.
void VehCertsHandler::Init() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (const auto manager = Manager()) {
        m_crtVehicleCertifState = manager->GetVehicleCertificateStatus();
    }
    CheckAuthenticTimeValidity();
    const auto element = Element::Make("PncVehicleCertificateObject", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    if (element) {
        if (m_authenticTimeValid) {
            StartKeyPairInstallationDelayTimer();
            setVehicvZornProperties(element);
        } else {
            m_logger.LogInfo() << "[VehicleCertsHandler] Authentic time not valid, set vehicle certificate state as "
                                  "notAvailable";
            // The status itself is left alone here; StartWithAuthenticTime replaces the shown
            // state when the time becomes available.
            element->SetPncVehicleCertificateState("notAvailable");
        }
        element->SetName("Vehicle Certificate");
        m_logger.LogInfo() << "[VehicleCertsHandler] Add veh certif on the server";
        if (m_vehicleCertificates) {
            m_vehicleCertificates->Add(element);
        }
    }
    if (m_authenticTimeValid) {
        updateVehicleCrtState();
    }
    SetVehicleCertsCallbacks();
}

// Takes the time as it is at Init. Later changes reach the same flag through
// AuthentictimeMonitorUpdate.
void VehCertsHandler::CheckAuthenticTimeValidity() {
    const auto time = CurrentAuthenticTime();
    m_authenticTimeValid = time.has_value();
    if (time) {
        m_logger.LogInfo() << "[VehicleCertsHandler] Authentic time is valid: crtYear=" << std::get<0>(*time)
                           << " crtMonth=" << std::get<1>(*time) << " crtDay=" << std::get<2>(*time);
    } else {
        m_logger.LogInfo() << "[VehicleCertsHandler] Authentic time is not valid, postpone CSR creation";
    }
}

// Reconciles the status with what is installed. For the four known statuses an installed
// certificate gives "successful" and PRESENT, whatever the status said before. PRESENT with
// nothing installed becomes "requestNew" and REQUEST_NEW, so that the updateVehicleCrtState call
// after it starts a request. The element is changed without a notification; that is left to the
// caller.
void VehCertsHandler::setVehicvZornProperties(const std::shared_ptr<Element>& element) {
    const auto manager = Manager();
    // An installation that stands under its record was answered as done: it
    // is carried out as soon as the token allows, and no request of a new key
    // pair may take its place.
    const bool installed =
        manager && (manager->TEEVehicleCertificateStatus() || manager->VehicleCertificateStands());
    switch (m_crtVehicleCertifState) {
        case Status::INIT:
        case Status::REQUEST_NEW:
            if (!installed) {
                m_logger.LogInfo() << "[VehicleCertsHandler]m_crtVehicleCertifState == INIT or REQUEST_NEW and no "
                                      "vehicle certificate inside TEE";
                // The status needs no change: INIT and REQUEST_NEW both make updateVehicleCrtState
                // start a request.
                element->SetPncVehicleCertificateState("requestNew");
            } else {
                m_logger.LogInfo() << "[VehicleCertsHandler]m_crtVehicleCertifState == INIT or REQUEST_NEW but vehicle "
                                      "certificate is present inside TEE";
                element->SetPncVehicleCertificateState("successful");
                SetStatus(Status::PRESENT);
            }
            break;
        case Status::PRESENT:
            if (!installed) {
                m_logger.LogInfo() << "[VehicleCertsHandler] m_crtVehicleCertifState == PRESENT but no vehicle "
                                      "certificate stored inside TEE, setting vehicleCertificateState to: requestNew";
                element->SetPncVehicleCertificateState("requestNew");
                // Without this change updateVehicleCrtState would still read PRESENT, find no
                // certificate in the TEE and request nothing.
                SetStatus(Status::REQUEST_NEW);
            } else {
                m_logger.LogInfo() << "[VehicleCertsHandler] m_crtVehicleCertifState == PRESENT";
                element->SetPncVehicleCertificateState("successful");
            }
            break;
        case Status::NOT_PRESENT:
            if (installed) {
                m_logger.LogInfo() << "[VehicleCertsHandler] m_crtVehicleCertifState == NOT_PRESENT, but vehicle "
                                      "certificate is present inside TEE, setting vehicleCertificateState to: "
                                      "successful";
                element->SetPncVehicleCertificateState("successful");
                SetStatus(Status::PRESENT);
            } else {
                m_logger.LogInfo() << "[VehicleCertsHandler] m_crtVehicleCertifState == NOT_PRESENT";
                // No request follows from here, as updateVehicleCrtState has no branch for
                // NOT_PRESENT.
                element->SetPncVehicleCertificateState("notAvailable");
            }
            break;
        default:
            m_logger.LogInfo() << "[VehicleCertsHandler] m_crtVehicleCertifState == unknown";
            element->SetPncVehicleCertificateState("notAvailable");
            // An unknown value is brought back to INIT, a status that updateVehicleCrtState can
            // act on.
            SetStatus(Status::INIT);
            break;
    }
}

// Relies on setVehicvZornProperties having settled the status just before. For INIT and
// REQUEST_NEW it publishes a container that the manager still has, or has a new one created; for
// PRESENT it shows the certificate's dates and serial number. Both ways to a container end in
// ContainerCreated or ContainerCreationFailed, so success and retry are handled in one place each.
void VehCertsHandler::updateVehicleCrtState() {
    const auto manager = Manager();
    if (!manager) {
        return;
    }
    if (m_crtVehicleCertifState == Status::INIT || m_crtVehicleCertifState == Status::REQUEST_NEW) {
        m_logger.LogInfo() << "[VehicleCertsHandler] m_crtVehicleCertifState is INIT or REQUEST_NEW";
        m_requestNewTime = std::chrono::system_clock::now();
        std::string container;
        manager->GetCSRBrantContainer(container);
        // A container that is already there is put into the CDN again instead of creating another.
        // The location starts empty, and if it is still empty after the call, the store counts as
        // failed.
        if (!container.empty()) {
            std::string location;
            manager->StoreCSRBrantContainerToCdnPersistence(container, location, false);
            if (location.empty()) {
                ContainerCreationFailed("[VehicleCertsHandler] m_idleCreateCSRBrantContainerTimer started");
            } else {
                ContainerCreated("updateVehicleCrtState");
            }
            return;
        }
        bool created = false;
        manager->CreateCSRBrant(created);
        if (created) {
            m_logger.LogInfo() << "[VehicleCertsHandler] Brant container created successfuly";
            ContainerCreated("updateVehicleCrtState");
        } else {
            m_logger.LogInfo() << "[VehicleCertsHandler] Creation of brant container failed";
            ContainerCreationFailed("[VehicleCertsHandler] m_idleCreateCSRBrantContainerTimer started");
        }
        return;
    }
    // The TEE is asked again because PRESENT can also rest on VehicleCertificateStands alone. Such
    // an installation is not shown yet; ShowInstalledCertificate does that once the TEE reports
    // the certificate.
    if (m_crtVehicleCertifState == Status::PRESENT && manager->TEEVehicleCertificateStatus()) {
        SetStartExpirationDateOnZorn();
        SetVehicleCertificateSerialNumberOnZorn();
    }
}

// Publishes the state on the elements first and then follows it up. A state that an element
// refuses is logged in SetZornVehicleCertificateState and does not stop the follow-up. Values
// other than the three tested here are published with no further action.
void VehCertsHandler::UpdatePNCVehCertifState(std::string& state) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const auto& element : Elements()) {
        SetZornVehicleCertificateState(element, state);
    }
    if (state == "csrPending") {
        HandleCsrPending();
    } else if (state == "successful") {
        m_logger.LogInfo() << "[VehicleCertsHandler]UpdatePNCVehCertifState successful";
        // If this stayed set, the next Update with authentic time would start a new request
        // although a certificate has just been installed.
        m_requestCycleEnded = false;
        if (auto* diag = Diag("UpdatePNCVehCertifState", 1)) {
            diag->ResetPncCauseFailureInstallationVehicleCertificateErrors();
        }
    } else if (state == "failedInstallation") {
        InstallationRetry();
    }
}

// Changes and notifies together: without a server the element is not touched, and a refused value
// is not notified. A std::domain_error from the setter counts as a refusal, while other exceptions
// pass on to the caller.
void VehCertsHandler::SetZornVehicleCertificateState(const std::shared_ptr<Element>& element,
                                                     const std::string& state) {
    const auto manager = Manager();
    const auto server = manager ? manager->GetZornServer() : nullptr;
    bool accepted = false;
    if (element && server) {
        try {
            element->SetPncVehicleCertificateState(state);
            accepted = true;
        } catch (const std::domain_error&) {
            accepted = false;
        }
    }
    if (!accepted) {
        m_logger.LogError() << "[VehicleCertsHandler]SetZornVehicleCertificateState FAILED!";
        return;
    }
    // No null check is needed, as accepted can be true only when the server was there.
    server->Notify(element, 0);
}

void VehCertsHandler::UpdatePNCVehCertifSigningRequestRef(std::string& reference) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The container published before is replaced; no element names its store
    // object any more, which would otherwise stay for good.
    if (m_vehicleCertificateSigningRequestRef != reference) {
        // The comparison above keeps a reference that is published a second time from deleting its
        // own store object. The call also clears the member, which the loop below sets again.
        DeleteFromCdn(m_vehicleCertificateSigningRequestRef);
    }
    for (const auto& element : Elements()) {
        const auto object = ConvertStringToJson(reference, "VehicleCertificateSigningRequestRef");
        element->SetVehicleCertificateSigningRequestRef(object);
        m_vehicleCertificateSigningRequestRef = reference;
        Notify(element);
    }
}

// Shows the reference that came with a client's post. It is remembered so that
// RemoveVehicleCertContainerFromCdn can later delete the store object behind it. No lock is taken
// here, so the caller has to hold m_lock.
void VehCertsHandler::UpdatePNCVehCertifRef(const std::string& reference) {
    const auto object = ConvertStringToJsonAfterPostFromClient(reference, "VehicleCertificateRef");
    m_vehicleCertificateRef = reference;
    for (const auto& element : Elements()) {
        element->SetVehicleCertificateRef(object);
        Notify(element);
    }
}

namespace {

// The reference's last path segment, which names the store object's Uuid.
ara::rest::Uuid UuidOfReference(const std::string& reference) {
    // For example "/certs/abc" has its last slash at index 6, so the text from index 7, "abc", is
    // used. A reference without a slash is used whole.
    const auto slash = reference.rfind('/');
    return ara::rest::Uuid::FromString(slash == std::string::npos ? reference : reference.substr(slash + 1));
}

}  // namespace

// For references relative to the CDN, as the signing request container has them: the manager's CDN
// path is put in front to form the full URI. With no manager or an empty path, the reference alone
// becomes the URI.
std::shared_ptr<VehCertsHandler::Element> VehCertsHandler::ConvertStringToJson(const std::string& reference,
                                                                               const std::string& name) const {
    std::string path;
    if (const auto manager = Manager()) {
        manager->GetCDNAbsolutePath(path);
    }
    if (!path.empty()) {
        // Removes the slash that ends the path, since the reference brings its own: "base/" and
        // "/abc" give "base/abc". A path without that slash would lose a character of its name.
        // The check for empty is needed because pop_back on an empty string is undefined.
        path.pop_back();
    }
    const auto uri = ara::rest::Uri::Builder(path + reference).ToUri();
    m_logger.LogInfo() << "[VehicleCertsHandler] vehicle certificate CDN absolute path = " << uri.ToString();
    return Element::Make(name, UuidOfReference(reference), uri);
}

// Unlike ConvertStringToJson it puts no CDN path in front: the client's reference is taken as the
// complete URI.
std::shared_ptr<VehCertsHandler::Element> VehCertsHandler::ConvertStringToJsonAfterPostFromClient(
    const std::string& reference, const std::string& name) {
    return Element::Make(name, UuidOfReference(reference), ara::rest::Uri::Builder(reference).ToUri());
}

// Publishes the validity period and also sets m_vehicleCertificateExpirationDate, by which Update
// judges the certificate. It therefore has to run after an installation, or Update goes on with
// the previous date or with none. When the manager returns no dates, both the published fields and
// that member stay as they were.
void VehCertsHandler::SetStartExpirationDateOnZorn() {
    const auto manager = Manager();
    pnc::pnc_zorn::mngr::ZornMngrIntf_VEH::CalendarTime start;
    pnc::pnc_zorn::mngr::ZornMngrIntf_VEH::CalendarTime end;
    if (!manager || !manager->GetVehicleCertifStartExpirationDate(start, end)) {
        m_logger.LogInfo() << "[VehicleCertsHandler]SetStartExpirationDateOnZorn - no start/expiration date returned "
                              "by NUVA lib";
        return;
    }
    // Boost throws for an impossible calendar date. As the expiry date is converted before
    // anything is published, such a date leaves the elements unchanged and the exception goes to
    // the caller.
    const auto date = [](const auto& time) {
        return boost::gregorian::date(static_cast<unsigned short>(std::get<0>(time)),
                                      static_cast<unsigned short>(std::get<1>(time)),
                                      static_cast<unsigned short>(std::get<2>(time)));
    };
    // The tuple runs from year to second, and the fraction is set to zero. The fixed offset
    // declares the fields to be UTC, so the manager has to deliver them in UTC; local times would
    // be shown shifted.
    const auto dateTime = [](const auto& time) {
        return zorn::format::DateTime(static_cast<int>(std::get<0>(time)), static_cast<int>(std::get<1>(time)),
                                      static_cast<int>(std::get<2>(time)), static_cast<int>(std::get<3>(time)),
                                      static_cast<int>(std::get<4>(time)), static_cast<int>(std::get<5>(time)), 0,
                                      "+00:00");
    };
    m_vehicleCertificateExpirationDate = date(end);
    UpdatePNCVehCertifTimestamps(dateTime(start), dateTime(end));
    m_logger.LogInfo() << "[VehicleCertsHandler] SetStartExpirationDateOnZorn startYear=" << std::get<0>(start)
                       << " startMonth=" << std::get<1>(start) << " startDay=" << std::get<2>(start);
    m_logger.LogInfo() << "[VehicleCertsHandler] SetStartExpirationDateOnZorn expirationYear=" << std::get<0>(end)
                       << " expirationMonth=" << std::get<1>(end) << " expirationDay=" << std::get<2>(end);
}

// Both dates are set before the one notification per element, so that it does not announce a new
// start beside an old end.
void VehCertsHandler::UpdatePNCVehCertifTimestamps(const zorn::format::DateTime& start,
                                                   const zorn::format::DateTime& end) {
    for (const auto& element : Elements()) {
        element->SetStartDate(start);
        element->SetExpirationDate(end);
        Notify(element);
    }
}

void VehCertsHandler::SetVehicleCertificateSerialNumberOnZorn() {
    const auto manager = Manager();
    std::string serialNumber;
    if (!manager || !manager->GetVehicleCertificateSerialNumber(serialNumber)) {
        m_logger.LogError() << "[VehicleCertsHandler] Vehicle certificate serial number could not be obtained";
        // The serial number shown before, if there is one, stays on the elements.
        return;
    }
    for (const auto& element : Elements()) {
        element->SetVehicleCertificateId(serialNumber);
        Notify(element);
    }
}

// Removes just the published fields. m_vehicleCertificateExpirationDate is kept, which is why
// FactoryReset clears that member itself.
void VehCertsHandler::RemoveStartExpirationFieldsOnZorn() {
    for (const auto& element : Elements()) {
        element->RemoveExpirationDate();
        element->RemoveStartDate();
        Notify(element);
    }
}

void VehCertsHandler::RemoveVehicleCertificateIdFieldOnZorn() {
    for (const auto& element : Elements()) {
        element->RemoveVehicleCertificateId();
        Notify(element);
    }
}

// Takes one of the reference members and clears it, so that a second call with it returns at once.
// It is cleared even when the store has no such object or the manager is gone: the reference is
// given up either way and the deletion is not tried again.
void VehCertsHandler::DeleteFromCdn(std::string& reference) {
    if (reference.empty()) {
        return;
    }
    const auto manager = Manager();
    const auto certificate = manager ? manager->GetCertificate(reference) : nullptr;
    if (certificate) {
        manager->DeleteCertificateFromCdn(certificate->GetUuid());
    } else {
        m_logger.LogInfo() << "[VehicleCertsHandler] Given url for the vehicle certificate not found in CDN server, "
                              "certificate not deleted"
                           << reference;
    }
    reference.clear();
}

// Drops both store objects and then the fields that point to them. It sends no notification; in
// FactoryReset the later RemoveStartExpirationFieldsOnZorn notifies the elements and so carries
// this change too.
void VehCertsHandler::RemoveVehicleCertContainerFromCdn() {
    DeleteFromCdn(m_vehicleCertificateSigningRequestRef);
    DeleteFromCdn(m_vehicleCertificateRef);
    for (const auto& element : Elements()) {
        if (element->HasField("vehicleCertificateSigningRequestRef")) {
            element->RemoveVehicleCertificateSigningRequestRef();
            m_logger.LogInfo() << "[VehicleCertsHandler] RemoveVehicleCertContainerFromCdn- "
                                  "vehicleCertificateSigningRequestRef field removed";
        }
        if (element->HasField("vehicleCertificateRef")) {
            element->RemoveVehicleCertificateRef();
            m_logger.LogInfo() << "[VehicleCertsHandler] RemoveVehicleCertContainerFromCdn- vehicleCertificateRef "
                                  "field removed";
        }
    }
}

// The narrower counterpart of RemoveVehicleCertContainerFromCdn: the certificate's own store
// object and reference stay. It sends no notification either.
void VehCertsHandler::RemoveCSRBrantContainerFromCdn() {
    DeleteFromCdn(m_vehicleCertificateSigningRequestRef);
    for (const auto& element : Elements()) {
        if (element->HasField("vehicleCertificateSigningRequestRef")) {
            element->RemoveVehicleCertificateSigningRequestRef();
            m_logger.LogInfo() << "[VehicleCertsHandler] RemoveCSRBrantContainerFromCdn - "
                                  "vehicleCertificateSigningRequestRef field removed";
        }
    }
}

void VehCertsHandler::RemoveCSRBrantContainerFromPersistency() {
    const auto manager = Manager();
    if (!manager) {
        return;
    }
    // A failed removal is logged and goes no further. In FactoryReset an exception here would
    // leave the reset half done, with the timers stopped but the old status, flags and counters in
    // place.
    try {
        manager->RemoveCSRBrantContainerFromPersistency();
    } catch (const std::exception& error) {
        m_logger.LogError() << "[VehicleCertsHandler] stored CSR container not removed: " << error.what();
    }
}

// Does nothing without a state machine. The log text knows two events, and whatever is not the
// installation is logged as a deletion, so a further event would need a text of its own.
void VehCertsHandler::SendExternalEvent(ExternalEventId event) {
    if (!m_stateMachine) {
        return;
    }
    m_logger.LogInfo() << (event == ExternalEventId::ESMPncExtEvent_NewVehicleCertifInstalled
                               ? "[VehicleCertsHandler] State machine updated with "
                                 "ESMPncExtEvent_NewVehicleCertifInstalled"
                               : "[VehicleCertsHandler] State machine updated with ESMPncExtEvent_VehicleCertifDeleted");
    m_stateMachine->ProcessEvent(
        std::make_unique<pnc::pnc_service::pnc_sm_pnc::pnc_sm_events::CStateMachinePnCExternalEventT>(event));
}

void VehCertsHandler::Update() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Comes before the test for PRESENT, which would otherwise return for the other statuses
    // without starting the new request. Without authentic time the flag stays set and a later
    // Update takes it up.
    if (m_requestCycleEnded && m_authenticTimeValid) {
        m_logger.LogInfo() << "[VehicleCertsHandler]Update() the last request ran out of retries, a new one starts";
        MoveToRequestNewState();
        return;
    }
    if (m_crtVehicleCertifState != Status::PRESENT || !m_authenticTimeValid) {
        m_logger.LogInfo() << "[VehicleCertsHandler]Update() vehicle certificate not present or authentic time not "
                              "valid, validation will not be done";
        // Dates and serial number are withdrawn while they cannot be checked against a valid time.
        // They come back through updateVehicleCrtState or ShowInstalledCertificate.
        RemoveStartExpirationFieldsOnZorn();
        RemoveVehicleCertificateIdFieldOnZorn();
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler]Update() vehicle certificate present, validation will be done";
    // The fallback when the time cannot be read although the flag says it is valid. Being far
    // before a current certificate's expiry, it leads to VALID, so a missing time does not set off
    // a new request.
    boost::gregorian::date today(1970, 1, 1);
    if (const auto time = CurrentAuthenticTime()) {
        const std::uint32_t year = std::get<0>(*time);
        const std::uint32_t month = std::get<1>(*time);
        const std::uint32_t day = std::get<2>(*time);
        today = boost::gregorian::date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                                       static_cast<unsigned short>(day));
        m_logger.LogInfo() << "[VehicleCertsHandler]Update() crtYear=" << year << " crtMonth=" << month
                           << " crtDay=" << day;
    }
    // A date never set counts as later than any date.
    const auto& expiration = m_vehicleCertificateExpirationDate;
    // With an expiry on 31 March, 28 February plus 30 days is 30 March in a common year, which is
    // still VALID. From 1 March the sum reaches 31 March and gives EXPIRES_SOON, the expiry day
    // itself included. From 1 April the certificate is INVALID. Both of the latter move to a new
    // request and differ in the log line alone.
    if (!expiration.is_not_a_date() && today > expiration) {
        m_logger.LogInfo() << "[VehicleCertsHandler]Update() vehicleCertificateValidity = INVALID";
        MoveToRequestNewState();
    } else if (!expiration.is_not_a_date() && today + boost::gregorian::days(30) >= expiration) {
        m_logger.LogInfo() << "[VehicleCertsHandler]Update() vehicleCertificateValidity = EXPIRES_SOON";
        MoveToRequestNewState();
    } else {
        m_logger.LogInfo() << "[VehicleCertsHandler]Update() vehicleCertificateValidity = VALID";
    }
}

// Losing the time just clears the flag: the published state stays and no timer is stopped here,
// but Update does no validation until the time is back. An Available event runs the whole start
// again, even if the time was available before.
void VehCertsHandler::AuthentictimeMonitorUpdate(EAuthentictimeEventType event) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (event != EAuthentictimeEventType::EAuthentictimeEvent_Available) {
        m_authenticTimeValid = false;
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] Authentic time became available";
    m_authenticTimeValid = true;
    StartWithAuthenticTime();
}

// Repeats the steps of Init for elements that are already on the server, hence the notifications.
// The states have to be settled before updateVehicleCrtState, which decides by the status that
// setVehicvZornProperties may have corrected.
void VehCertsHandler::StartWithAuthenticTime() {
    StartKeyPairInstallationDelayTimer();
    for (const auto& element : Elements()) {
        setVehicvZornProperties(element);
        Notify(element);
    }
    updateVehicleCrtState();
}

void VehCertsHandler::ShowInstalledCertificate() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto manager = Manager();
    // PRESENT alone is not enough, as it also holds for an installation that so far stands under
    // its record. Both calls below would then ask for data of a certificate the TEE does not
    // report yet.
    if (m_crtVehicleCertifState != Status::PRESENT || !manager || !manager->TEEVehicleCertificateStatus()) {
        return;
    }
    m_logger.LogInfo() << "[VehicleCertsHandler] The installed vehicle certificate is carried out: its dates and "
                          "serial number are shown";
    SetStartExpirationDateOnZorn();
    SetVehicleCertificateSerialNumberOnZorn();
}

// Undoes what earlier requests left behind, then starts over. Stored container, references, flags
// and counters have to be cleared before StartWithAuthenticTime at the end, which would otherwise
// carry on from them.
void VehCertsHandler::FactoryReset() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_logger.LogInfo() << "[VehicleCertsHandler] Factory reset: the vehicle certificate is requested as at a first "
                          "start";
    // Stopped first: no expiry may count a failure for a request the reset removed.
    StopCreateVehicleCertifTimer();
    StopIdleCreateVehicleCertifTimer();
    StopIdleCreateBrantContainerTimer();
    m_vehicleKeyPairInstallationDelayTimer.Stop();
    // Has to precede the new start: updateVehicleCrtState publishes a container that the manager
    // still returns, so the request from before the reset could appear again.
    RemoveCSRBrantContainerFromPersistency();
    RemoveVehicleCertContainerFromCdn();
    // A default-constructed date is not_a_date_time, which Update treats as no expiry to check.
    m_vehicleCertificateExpirationDate = boost::gregorian::date();
    m_keyPairInstallationDelayExpired = false;
    m_requestNewReceived = false;
    m_updateFromClientReceived = false;
    m_requestCycleEnded = false;
    m_csrBrantContainerState = "not_created";
    m_createVehicleCertifRetryCounter = 0;
    m_csrBrantContainerRetryCounter = 0;
    // INIT leads to a new request only if no certificate is found: setVehicvZornProperties would
    // turn it back into PRESENT for one still in the TEE or standing under its record. Both
    // therefore have to be gone before this method is called.
    SetStatus(Status::INIT);
    RemoveStartExpirationFieldsOnZorn();
    RemoveVehicleCertificateIdFieldOnZorn();
    for (const auto& element : Elements()) {
        SetZornVehicleCertificateState(element, "notAvailable");
    }
    // Without authentic time the elements stay at "notAvailable", and the next Available event
    // makes the same call through AuthentictimeMonitorUpdate.
    if (m_authenticTimeValid) {
        StartWithAuthenticTime();
    }
}

}  // namespace pnc::pnc_zorn::resource_handlers
