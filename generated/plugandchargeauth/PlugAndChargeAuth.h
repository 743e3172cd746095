/*
 * Describes the service at compile time: the nested structs hold no data, only types and id
 * constants that the proxy and skeleton field templates take as arguments. Each field pairs a
 * FieldType, a list of records, with a getter and a notifier, and three fields add a setter. Both
 * sides include this one description, so a changed id or type reaches the proxy and the skeleton
 * together.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "generated/Method_without_application_errors.h"
#include "generated/plugandchargeauth/datatypes.h"

namespace orvel::services::plugandchargeauth {

// The PlugAndChargeAuth interface: ten fields in service order. Method ids count the getters and
// setters in that order, event ids the notifiers.
struct PlugAndChargeAuth {
    static constexpr const char* service_name = "orvel::services::plugandchargeauth::PlugAndChargeAuth";

    struct availabilities {
        using FieldType = std::vector<datatypes::DT_availabilities_struct>;
        // The base class brings the error hook, so a method struct adds nothing but its id.
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 0;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 0;
        };
    };

    // Method and event ids are separate number ranges, so the getter and the notifier can both be
    // 1.
    struct contractCertificates {
        using FieldType = std::vector<datatypes::DT_contractCertificates_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 1;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 1;
        };
    };

    struct moSub1CaCertificates {
        using FieldType = std::vector<datatypes::DT_moSub1CaCertificates_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 2;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 2;
        };
    };

    struct moSub2CaCertificates {
        using FieldType = std::vector<datatypes::DT_moSub2CaCertificates_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 3;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 3;
        };
    };

    struct reportUnknownRootCertificates {
        using FieldType = std::vector<datatypes::DT_reportUnknownRootCertificates_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 4;
        };
        struct Set : Method_without_application_errors {
            // The setter takes the number after its getter, so from here on method ids run ahead
            // of the field position: signChallenges is the sixth field, yet its getter is 6 and
            // not 5.
            static constexpr std::uint16_t method_id = 5;
        };
        struct Notify {
            // Setters use up no event id, so this number still equals the field's position counted
            // from 0.
            static constexpr std::uint16_t event_id = 4;
        };
    };

    struct signChallenges {
        using FieldType = std::vector<datatypes::DT_signChallenges_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 6;
        };
        struct Set : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 7;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 5;
        };
    };

    struct tlsRootCaCertificateInformations {
        using FieldType = std::vector<datatypes::DT_tlsRootCaCertificateInformations_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 8;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 6;
        };
    };

    struct tlsRootCaCertificates {
        using FieldType = std::vector<datatypes::DT_tlsRootCaCertificates_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 9;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 7;
        };
    };

    // Two setters come before this field, so its getter is position 8 plus 2, which gives 10, and
    // its own setter follows with 11.
    struct udpDataLinkAcknowledgments {
        using FieldType = std::vector<datatypes::DT_udpDataLinkAcknowledgments_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 10;
        };
        struct Set : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 11;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 8;
        };
    };

    // The last ids check the count: ten getters and three setters fill method ids 0 to 12, and ten
    // notifiers fill event ids 0 to 9. A field inserted further up would shift the ids after it
    // and break peers that use the present numbers.
    struct vehicleCertificates {
        using FieldType = std::vector<datatypes::DT_vehicleCertificates_struct>;
        struct Get : Method_without_application_errors {
            static constexpr std::uint16_t method_id = 12;
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 9;
        };
    };
};

}  // namespace orvel::services::plugandchargeauth
