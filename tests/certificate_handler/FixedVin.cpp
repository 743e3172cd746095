/*
 * Supplies a fixed vehicle identification number through the common info dispatcher, so that code
 * asking for it gets a known value.
 */
#include "tests/certificate_handler/FixedVin.h"

#include "app/CommonInfoDispatcher.h"

namespace pnc::action_test {

std::shared_ptr<FixedVin> FixedVin::Install(const std::string& vin) {
    auto provider = std::make_shared<FixedVin>(vin);
    pnc_common::info_dispatcher::CommonInfoDispatcher::instance().AddInfo(
        pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN, provider);
    return provider;
}

bool FixedVin::GetInfo(boost::any& out, pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const {
    // Other types are refused and `out` keeps its value, as this provider knows only the number.
    if (type != pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN) {
        return false;
    }
    out = m_vin;
    return true;
}

}  // namespace pnc::action_test
