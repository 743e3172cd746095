#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "generated/authentictime/DT_times_struct.h"

namespace orvel::services::authentictime {

// The AuthenticTime service: one field, times, with a getter and a notifier.
struct AuthenticTime {
    static constexpr const char* service_name = "orvel::services::authentictime::AuthenticTime";

    struct times {
        using FieldType = std::vector<datatypes::DT_times_struct>;
        struct Get {
            static constexpr std::uint16_t method_id = 0;
            // The getter defines no application errors: every code maps to no exception.
            static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t code,
                                                                      const std::vector<std::uint8_t>& payload);
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 0;
        };
    };
};

}  // namespace orvel::services::authentictime
