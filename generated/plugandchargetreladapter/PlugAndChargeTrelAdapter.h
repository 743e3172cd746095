/*
 * Describes the service to the proxy templates through types and compile-time constants, with no
 * state of its own. Each field groups its value type with the ids of its calls and its notifier.
 * Methods and events are numbered separately across the whole service, so the ids have to match
 * those the peer uses.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "generated/Method_without_application_errors.h"
#include "generated/plugandchargetreladapter/DT_provideEvseids_struct.h"
#include "generated/plugandchargetreladapter/DT_reportUnknownRootCertificates_struct.h"
#include "generated/plugandchargetreladapter/DT_signChallenges_struct.h"

namespace orvel::services::plugandchargetreladapter {

// The PlugAndChargeTrelAdapter service of the charging-communication adapter:
// three fields with getters and notifiers, two of them settable. No method
// defines application errors: every hook maps every code to no exception.
struct PlugAndChargeTrelAdapter {
    static constexpr const char* service_name = "orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter";

    // There is no nested Set here, so Has_setter is false for this field and true for the other
    // two.
    struct provideEvseids {
        using FieldType = std::vector<datatypes::DT_provideEvseids_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 0;
        };
        struct Notify {
            // Event ids count apart from method ids: 0 here does not clash with the getter's
            // method id 0.
            static constexpr std::uint16_t event_id = 0;
        };
    };

    struct reportUnknownRootCertificates {
        using FieldType = std::vector<datatypes::DT_reportUnknownRootCertificates_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 1;
        };
        struct Set : Method_without_application_errors {
            // Getter and setter are separate methods with neighbouring ids: 1 and 2 here, 3 and 4
            // for signChallenges.
            static constexpr std::uint16_t method_id = 2;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 1;
        };
    };

    struct signChallenges {
        using FieldType = std::vector<datatypes::DT_signChallenges_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 3;
        };
        struct Set : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 4;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 2;
        };
    };
};

}  // namespace orvel::services::plugandchargetreladapter
