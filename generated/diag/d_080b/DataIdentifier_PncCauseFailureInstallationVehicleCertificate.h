#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_080b {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureInstallationVehicleCertificate";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_080b::"
    "DataIdentifier_PncCauseFailureInstallationVehicleCertificate";

// DID 0x080B: Read answers the failure flags of installing the vehicle certificate (causes 18 to 26).
using DataIdentifier_PncCauseFailureInstallationVehicleCertificate =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint8_t, 9>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureInstallationVehicleCertificateSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureInstallationVehicleCertificate>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_080b
