#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// Keys of the routine map of a component or element. The stored callable per kind:
//   E_CRAT_FactoryResetTrigger:          std::function<bool()>
//   E_CRAT_UnknownRootCertificateReport: std::function<UNKNOWN_ROOT_REPORT_OUTCOME(std::string&&, std::string&&,
//                                        bool)> (EVSE id, certificate, V2G flag)
enum class COMMON_ROUTINE_ACTION_TYPE : std::uint8_t {
    E_CRAT_FactoryResetTrigger = 0,
    E_CRAT_UnknownRootCertificateReport = 2,
};

}  // namespace pnc::pnc_utilities
