#pragma once

#include <memory>
#include <string>

#include "certificate_handler/CCHAct_InstallVehicleCertificate.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Sets the PKCS#7 certificate chain as received; once the action is taken
// the setter does nothing.
class CCHActBuilder_InstallVehicleCertificate {
public:
    CCHActBuilder_InstallVehicleCertificate();
    virtual ~CCHActBuilder_InstallVehicleCertificate() = default;

    CCHActBuilder_InstallVehicleCertificate& crt_leaf_data(const std::string& pkcs7);
    std::unique_ptr<CCHAct_InstallVehicleCertificate> TakeAction() { return std::move(m_action); }

private:
    ara::log::Logger& m_logger;
    std::unique_ptr<CCHAct_InstallVehicleCertificate> m_action;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
