#pragma once

#include <cstdint>
#include <exception>
#include <tuple>
#include <vector>

#include "platform/com/diagnostics/Dm_types.h"

namespace rin::dm::dem {

// The diagnostic event manager's monitor service, one instance per DTC (the
// DTC number in decimal): method InitMonitor, event MonitorAction.
struct DiagnosticMonitor {
    static constexpr const char* service_name = "rin::dm::dem::DiagnosticMonitor";

    struct InitMonitor {
        static constexpr std::uint16_t method_id = 0;
        using Arguments = std::tuple<types::InitMonitorReasonType>;
        using Output = void;
        static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t, const std::vector<std::uint8_t>&) {
            return nullptr;
        }
    };

    struct MonitorAction {
        static constexpr std::uint16_t event_id = 0;
        using SampleType = types::MonitorActionType;
    };
};

}  // namespace rin::dm::dem
