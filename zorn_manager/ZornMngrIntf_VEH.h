#pragma once

#include <memory>
#include <string>

#include "certificate_handler/CCH_ManagerInterface.h"
#include "common/PncVehicleCertificateStatus.h"
#include "platform/zorn/common/rest/Uuid.h"
#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::cdn::custom {
class Certificate;
}

namespace pnc::pnc_zorn::mngr {

// What the zorn manager offers the vehicle certificate handler.
class ZornMngrIntf_VEH {
public:
    using CalendarTime = pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface::CalendarTime;

    // The main zorn server, on which elements are published with Notify.
    virtual std::shared_ptr<ZornServer> GetZornServer() = 0;
    // Keeps and persists the status.
    virtual void SetVehicleCertificateStatus(pnc::pnc_diag_utilities::PNC_VEHICLE_CERTIFICATE_STATUS status) = 0;
    virtual void RemoveCSRBrantContainerFromPersistency() = 0;
    virtual void DeleteVehicleKeyPair(bool& ok) = 0;
    // The store object at the URI; empty when there is none.
    virtual std::shared_ptr<pnc::pnc_zorn::cdn::custom::Certificate> GetCertificateFromCdn(const std::string& uri) = 0;
    // Creates, signs, stores and publishes a vehicle CSR container; its location, empty on
    // failure.
    virtual std::string CreateCSRBrant(bool& ok) = 0;
    // True when vehicle data is installed in the token.
    virtual bool TEEVehicleCertificateStatus() = 0;
    // True while the installation of a vehicle certificate, answered as
    // installed, stands under its record until the token allows it.
    virtual bool VehicleCertificateStands() = 0;
    virtual void GetCSRBrantContainer(std::string& container) = 0;
    // Stores the container in the certificate store (and under "csr" when `persist`) and
    // points the vehicle certificate element to it; an empty `location` (an error line,
    // the element unchanged) when the store does not take it.
    virtual void StoreCSRBrantContainerToCdnPersistence(const std::string& container, std::string& location,
                                                        bool persist) = 0;
    // The vehicle certificate's validity in the ECU's local time; false without one.
    virtual bool GetVehicleCertifStartExpirationDate(CalendarTime& start, CalendarTime& end) = 0;
    virtual void DeleteCertificateFromCdn(ara::rest::Uuid uuid) = 0;
    virtual bool GetVehicleCertificateSerialNumber(std::string& serialNumber) = 0;
    // The persisted status.
    virtual pnc::pnc_diag_utilities::PNC_VEHICLE_CERTIFICATE_STATUS GetVehicleCertificateStatus() = 0;
    // The store object at the URI; empty when there is none.
    virtual std::shared_ptr<pnc::pnc_zorn::cdn::custom::Certificate> GetCertificate(const std::string& uri) = 0;
    virtual void InstallvehicleCertificate(const std::string& chain, bool& ok) = 0;
    // The certificate store's absolute path (ending in "/"); empty before the store has started.
    virtual void GetCDNAbsolutePath(std::string& path) const = 0;

    virtual ~ZornMngrIntf_VEH() = default;
};

}  // namespace pnc::pnc_zorn::mngr
