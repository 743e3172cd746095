#pragma once

#include <string>
#include <vector>

#include "common/PncVehicleCertificateStatus.h"

namespace pnc::pnc_service::pnc_service_persistence {

// What the zorn side keeps: the vehicle CSR container, the vehicle
// certificate status, the switch controls and generic keys. Reads of absent
// keys give false, empty text or 0; failures are logged, never thrown.
class Persistence_ZornMngr_Interface {
public:
    virtual ~Persistence_ZornMngr_Interface() = default;
    virtual bool GetKeyValue(const std::string& key, std::string& value) const = 0;
    virtual bool GetKeyValue(const std::string& key, bool& value) const = 0;
    // "activationState", then "rootCertificateReportUnknownState"; empty when absent.
    virtual std::vector<std::string> GetSwitchControlValues() = 0;
    virtual pnc::pnc_diag_utilities::PNC_VEHICLE_CERTIFICATE_STATUS Get_PNC_VehicleCertificateStatus() = 0;
    virtual void Store_PNCVechicleCertificateStatus(pnc::pnc_diag_utilities::PNC_VEHICLE_CERTIFICATE_STATUS status) = 0;
    // False when the value was not written (no storage, writes closed, or the
    // write failed).
    virtual bool SaveKeyValue(std::string key, std::string value) = 0;
    virtual void Store_BrantCSR(const std::string& container) = 0;
    virtual std::string Get_BrantCSR() = 0;
    virtual void Remove_BrantCSR() = 0;
    virtual void RemoveKeyValue(const std::string& key) = 0;
};

}  // namespace pnc::pnc_service::pnc_service_persistence
