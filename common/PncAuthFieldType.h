#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// The fields of the PlugAndChargeAuth service in service order; they key the field
// objects of the provider and of the PlugAndChargeTrelAdapter client.
enum class PNC_AUTH_FIELD_TYPE : std::uint8_t {
    E_PNC_AFT_availabilities = 0,
    E_PNC_AFT_contractCertificates = 1,
    E_PNC_AFT_moSub1CaCertificates = 2,
    E_PNC_AFT_moSub2CaCertificates = 3,
    E_PNC_AFT_reportUnknownRootCertificates = 4,
    E_PNC_AFT_signChallenges = 5,
    E_PNC_AFT_tlsRootCaCertificateInformations = 6,
    E_PNC_AFT_tlsRootCaCertificates = 7,
    E_PNC_AFT_udpDataLinkAcknowledgments = 8,
    E_PNC_AFT_vehicleCertificates = 9,
    // Only the PlugAndChargeTrelAdapter client has this field.
    E_PNC_AFT_provideEvseids = 10,
};

}  // namespace pnc::pnc_utilities
