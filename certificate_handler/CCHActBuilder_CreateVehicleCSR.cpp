/*
 * Prepares a vehicle certificate request that is filled as soon as the builder exists. The
 * constructor makes the action, then BuildActionData gets the vehicle number through GetVIN_str
 * and writes the options. A failed lookup is logged and does not stop the build.
 */
#include "certificate_handler/CCHActBuilder_CreateVehicleCSR.h"

#include <boost/any.hpp>

#include "app/CommonInfoDispatcher.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

CCHActBuilder_CreateVehicleCSR::CCHActBuilder_CreateVehicleCSR()
    : m_logger(ara::log::CreateLogger("AV02", "CCH Action Builder - Create Vehicle CSR")) {
    m_logger.LogInfo() << "CCHActBuilder_CreateVehicleCSR ctor call";
    // Must come before BuildActionData, which returns at once on a null m_action and would leave
    // the options unset.
    m_action.reset(new CCHAct_CreateVehicleCSR());
    BuildActionData();
}

CCHActBuilder_CreateVehicleCSR& CCHActBuilder_CreateVehicleCSR::ForceOverrideTempPK(bool&& override_temp_pk) {
    if (m_action) {
        m_action->m_override_temp_pk = override_temp_pk;
    }
    return *this;
}

bool CCHActBuilder_CreateVehicleCSR::GetVIN_str(std::string& vin) const {
    boost::any answer;
    if (!pnc_common::info_dispatcher::CommonInfoDispatcher::instance().GetInfoData(
            answer, pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN)) {
        return false;
    }
    // The pointer form of any_cast gives null when the answer holds another type, where the
    // reference form would throw. vin is written only after this test.
    const auto* text = boost::any_cast<std::string>(&answer);
    if (text == nullptr) {
        return false;
    }
    vin = *text;
    return true;
}

void CCHActBuilder_CreateVehicleCSR::BuildActionData() {
    if (!m_action) {
        return;
    }
    std::string vin;
    if (!GetVIN_str(vin)) {
        m_logger.LogInfo() << "CCHActBuilder_CreateVehicleCSR::BuildActionData: GetVIN_str FAILED!";
        vin = "unknow_VIN";
    }
    m_action->m_options = {
        {pnc_utilities::E_CSR_OPT_COMMON_NAME, vin},           {pnc_utilities::E_CSR_OPT_COUNTRY, "DE"},
        {pnc_utilities::E_CSR_OPT_ORGANIZATION, "KESTRA"},     {pnc_utilities::E_CSR_OPT_KU_DIGITAL_SIGNATURE, "ENUM"},
        {pnc_utilities::E_CSR_OPT_KU_NON_REPUDIATION, "ENUM"}, {pnc_utilities::E_CSR_OPT_KU_KEY_AGREEMENT, "ENUM"},
        {pnc_utilities::E_CSR_OPT_DOMAIN_COMPONENT, "OEM"},
    };
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
