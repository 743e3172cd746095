#pragma once

#include <cstdint>
#include <vector>

#include "generated/Method_without_application_errors.h"
#include "generated/immobilizer/DT_info_struct.h"
#include "generated/immobilizer/DT_notifications_struct.h"

namespace orvel::services::immobilizer {

// The Immobilizer service: the fields info and notifications, each with a
// getter and a notifier. Neither getter defines application errors: their
// hooks map every code to no exception.
struct Immobilizer {
    static constexpr const char* service_name = "orvel::services::immobilizer::Immobilizer";

    struct info {
        using FieldType = std::vector<datatypes::DT_info_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 0;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 0;
        };
    };

    struct notifications {
        using FieldType = std::vector<datatypes::DT_notifications_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 1;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 1;
        };
    };
};

}  // namespace orvel::services::immobilizer
