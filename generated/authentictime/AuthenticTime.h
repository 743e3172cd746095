#pragma once

#include <cstdint>
#include <vector>

#include "generated/Method_without_application_errors.h"
#include "generated/authentictime/DT_times_struct.h"

namespace orvel::services::authentictime {

// The AuthenticTime service: one field, times, with a getter and a notifier.
struct AuthenticTime {
    static constexpr const char* service_name = "orvel::services::authentictime::AuthenticTime";

    struct times {
        using FieldType = std::vector<datatypes::DT_times_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 0;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 0;
        };
    };
};

}  // namespace orvel::services::authentictime
