// The zorn manager's vehicle-certificate operations: the status and its
// persistence, the stored CSR container and its publication, the reads of the
// installed certificate, its installation and the deletion of the key pair.
#include <ctime>

#include "certificate_handler/CCHActBuilder_InstallVehicleCertificate.h"
#include "certificate_handler/CCHActBuilder_RevocationData.h"
#include "platform/log/Logging.h"
#include "zorn_manager/CZornManager.h"

namespace pnc::pnc_zorn::mngr {

using pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_InstallVehicleCertificate;
using pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_RevocationData;

namespace {

// The UTC calendar fields of a time point; false when the C library cannot
// convert it.
bool UtcCalendar(const std::chrono::system_clock::time_point& time, ZornMngrIntf_VEH::CalendarTime& calendar) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm broken{};
    // gmtime_r fills the struct given to it, so concurrent calls share no buffer, as they could
    // with gmtime.
    if (::gmtime_r(&seconds, &broken) == nullptr) {
        return false;
    }
    // tm_year counts from 1900 and tm_mon from 0: tm_year 125 with tm_mon 0 becomes year 2025,
    // month 1. A failed conversion returns earlier and leaves calendar unchanged.
    calendar = ZornMngrIntf_VEH::CalendarTime(broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour,
                                              broken.tm_min, broken.tm_sec);
    return true;
}

}  // namespace

// The switch has no default; a value outside its cases, such as one cast from a bad number, falls
// through to the last return.
std::string CZornManager::GetPncVehicleCertificateStatusStr(PNC_VEHICLE_CERTIFICATE_STATUS status) {
    switch (status) {
        case PNC_VEHICLE_CERTIFICATE_STATUS::INIT:
            return "INIT";
        case PNC_VEHICLE_CERTIFICATE_STATUS::NOT_PRESENT:
            return "NOT_PRESENT";
        case PNC_VEHICLE_CERTIFICATE_STATUS::PRESENT:
            return "PRESENT";
        case PNC_VEHICLE_CERTIFICATE_STATUS::REQUEST_NEW:
            return "REQUEST_NEW";
        case PNC_VEHICLE_CERTIFICATE_STATUS::DELETED:
            return "DELETED";
        case PNC_VEHICLE_CERTIFICATE_STATUS::INVALID:
            return "INVALID";
    }
    return "UNKNOWN STATE";
}

// The member changes first and in any case, so without m_persistence the new status holds in
// memory only.
void CZornManager::SetVehicleCertificateStatus(PNC_VEHICLE_CERTIFICATE_STATUS status) {
    m_vehicle_certificate_status = status;
    if (m_persistence) {
        m_persistence->Store_PNCVechicleCertificateStatus(status);
    } else {
        m_logger.LogInfo() << "[Zorn_Mngr] SetVehicleCertificateStatus warning: some data not set because some pointer "
                              "are NULL";
    }
}

// The stored status wins over the member and refreshes it, so a call can change
// m_vehicle_certificate_status. Without a store the last value held in memory is returned.
CZornManager::PNC_VEHICLE_CERTIFICATE_STATUS CZornManager::GetVehicleCertificateStatus() {
    if (auto* store = KeyValueStore("GetVehicleCertificateStatus")) {
        m_vehicle_certificate_status = store->Get_PNC_VehicleCertificateStatus();
    }
    m_logger.LogInfo() << "[Zorn_Mngr]GetVehicleCertificateStatus - vehCertifStatus="
                       << GetPncVehicleCertificateStatusStr(m_vehicle_certificate_status);
    return m_vehicle_certificate_status;
}

void CZornManager::RemoveCSRBrantContainerFromPersistency() {
    if (auto* store = KeyValueStore("RemoveCSRBrantContainerFromPersistency")) {
        store->Remove_BrantCSR();
    }
}

// Without a store, container keeps whatever the caller passed in, and the size logged at the end
// is that of the old content.
void CZornManager::GetCSRBrantContainer(std::string& container) {
    m_logger.LogInfo() << "[Zorn_Mngr]GetCSRBrantContainer entered";
    if (auto* store = KeyValueStore("GetCSRBrantContainer")) {
        container = store->Get_BrantCSR();
    }
    m_logger.LogInfo() << "[Zorn_Mngr]GetCSRBrantContainer end" << container.size();
}

// Hands the container to cdn, keeps it if persist is set, and publishes it only when cdn gave a
// reference. The caller reads the result from location: empty means not published, even though the
// container may have been kept.
void CZornManager::StoreCSRBrantContainerToCdnPersistence(const std::string& container, std::string& location,
                                                          bool persist) {
    m_logger.LogInfo() << "[Zorn_Mngr]StoreCSRBrantContainerToCdnPersistence started " << container.size();
    location = m_cdn->StoreCertificate(container);
    // Kept even when not published: the kept container is the one of the
    // pending key pair.
    if (persist) {
        if (auto* store = KeyValueStore("StoreCSRBrantContainerToCdnPersistence")) {
            store->Store_BrantCSR(container);
        }
    }
    if (location.empty()) {
        // No element may name a request the backend cannot fetch: the road
        // counts this as a failed creation and makes a container again.
        m_logger.LogError() << "[Zorn_Mngr] The vehicle certificate request container of " << container.size()
                            << " bytes is not stored in cdn: it is not published";
        return;
    }
    // The reference first: a client that reads "csrPending" fetches the
    // request it names at once.
    m_vehcerts_handler->UpdatePNCVehCertifSigningRequestRef(location);
    std::string pending = "csrPending";
    m_vehcerts_handler->UpdatePNCVehCertifState(pending);
}

// start and end are written together and only on full success; when the result is false, both
// still hold what the caller passed in.
bool CZornManager::GetVehicleCertifStartExpirationDate(CalendarTime& start, CalendarTime& end) {
    if (!m_cch_mng) {
        m_logger.LogInfo() << "[Zorn_Mngr]GetVehicleCertifStartExpirationDate m_cch_mng = nullptr";
        return false;
    }
    // Read as instants and broken down in UTC, which the element's dates say
    // with their offset "+00:00".
    std::chrono::system_clock::time_point notBefore;
    std::chrono::system_clock::time_point notAfter;
    CalendarTime utcStart;
    CalendarTime utcEnd;
    // The || chain stops at the first failure, so only instants that were really read are
    // converted. The local results are needed because the second conversion can fail after the
    // first has succeeded.
    if (!m_cch_mng->GetTeeObjPeriodValidity(notBefore, notAfter, pnc::pnc_utilities::E_ACET_Vehicle, 0) ||
        !UtcCalendar(notBefore, utcStart) || !UtcCalendar(notAfter, utcEnd)) {
        return false;
    }
    start = utcStart;
    end = utcEnd;
    return true;
}

bool CZornManager::GetVehicleCertificateSerialNumber(std::string& serialNumber) {
    if (!m_cch_mng) {
        m_logger.LogInfo() << "[Zorn_Mngr]GetVehicleCertificateSerialNumber m_cch_mng = nullptr";
        return false;
    }
    return m_cch_mng->GetVehicleCrt_SerialNumber(serialNumber);
}

// Asks m_cch_mng and not the status kept in m_vehicle_certificate_status, which is a separate
// record. A missing m_cch_mng reads as no installed data.
bool CZornManager::TEEVehicleCertificateStatus() {
    if (!m_cch_mng) {
        m_logger.LogInfo() << "[Zorn_Mngr]TEEVehicleCertificateStatus m_cch_mng = nullptr";
        return false;
    }
    return m_cch_mng->TEEExist_InstalledVehicleData();
}

// A null m_cch_mng gives false here without a log line, unlike in the queries above.
bool CZornManager::VehicleCertificateStands() { return m_cch_mng && m_cch_mng->VehicleCertificateStands(); }

void CZornManager::ResetVehicleCertificateRoad() { m_vehcerts_handler->FactoryReset(); }

// ok is cleared first, so that the early return reports a failure. That return sets neither the
// certificate state nor a diagnosis cause, so the caller has only ok to act on.
void CZornManager::InstallvehicleCertificate(const std::string& chain, bool& ok) {
    m_logger.LogInfo() << "[Zorn_Mngr]InstallvehicleCertificate entered";
    ok = false;
    const auto action = CCHAct_InstallVehicleCertificate::make()->crt_leaf_data(chain).TakeAction();
    const bool installed = action && action->Execute();
    // Has to stay above the check of installed: it runs after a failed attempt as well as after a
    // successful one.
    FollowLeftoverChanges(nullptr, true);
    if (!installed) {
        m_logger.LogInfo() << "[Zorn_Mngr]CCHAct_InstallVehicleCertificate action execution: " << "FAILED";
        return;
    }
    ok = true;
    m_logger.LogInfo() << "[Zorn_Mngr]InstallvehicleCertificate certificate installed succesfully";
    std::string successful = "successful";
    m_vehcerts_handler->UpdatePNCVehCertifState(successful);
    // Takes back the generic installation failure that an earlier attempt may have left active.
    // Without a diagnosis object the installation still counts as successful.
    if (auto* diag = Diag("InstallvehicleCertificate")) {
        diag->SetFailureInstallationVehicleCertificateFailedInstallationGeneric(
            pnc::diag::DiagInterface::ERROR_STATUS::ERROR_NOT_ACTIVE);
    }
    // An installed vehicle certificate ends the factory default state; DeleteVehicleKeyPair has
    // that state checked again.
    m_factory_reset_handler->SetIsFactoryDefault(false);
    m_logger.LogInfo() << "[Zorn_Mngr] Vehicle certificate installed. Updated isFactoryDefault field from zorn reset "
                          "element with value "
                       << false;
    m_logger.LogInfo() << "[Zorn_Mngr]CCHAct_InstallVehicleCertificate action execution: " << "SUCCESSFULLY";
}

void CZornManager::DeleteVehicleKeyPair(bool& ok) {
    ok = false;
    m_logger.LogInfo() << "[Zorn_Mngr]DeleteVehicleKeyPair entered";
    // The type given is the one for all vehicle data, not for a key pair alone.
    const auto action = CCHAct_RevocationData::make()
                            ->set_type(CCHAct_RevocationData::REVOCATION_DATA_TYPE::E_RDT_AllVehicleData)
                            .TakeAction();
    if (action && action->Execute()) {
        ok = true;
        // Follows the deletion, so that the check sees the state without the deleted data. A
        // failed deletion skips it and leaves ok false.
        FactoryResetCheck();
        m_logger.LogInfo() << "[Zorn_Mngr] Vehicle cert deleted. Checking if we are in factory_default state";
    }
}

}  // namespace pnc::pnc_zorn::mngr
