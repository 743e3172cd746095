#pragma once

#include <memory>
#include <string>

#include "certificate_handler/CCHAct_CreateVehicleCSR.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Fills the request's subject and key usages when it is made, with the
// vehicle identification number from the common info dispatcher.
class CCHActBuilder_CreateVehicleCSR {
public:
    CCHActBuilder_CreateVehicleCSR();
    virtual ~CCHActBuilder_CreateVehicleCSR() = default;

    CCHActBuilder_CreateVehicleCSR& ActObj() { return *this; }
    CCHActBuilder_CreateVehicleCSR& ForceOverrideTempPK(bool&& override_temp_pk);
    // False, `vin` untouched, when the dispatcher gives no text.
    bool GetVIN_str(std::string& vin) const;
    // The subject DC "OEM", O "KESTRA", C "DE", CN the number ("unknow_VIN"
    // without one) and the key usages digitalSignature, nonRepudiation and
    // keyAgreement.
    void BuildActionData();
    std::unique_ptr<CCHAct_CreateVehicleCSR> TakeAction() { return std::move(m_action); }

private:
    ara::log::Logger& m_logger;
    std::unique_ptr<CCHAct_CreateVehicleCSR> m_action;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
