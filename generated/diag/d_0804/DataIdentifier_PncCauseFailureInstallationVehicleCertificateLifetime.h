#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_0804 {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetime";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_0804::"
    "DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetime";

// DID 0x0804: Read answers the lifetime counters of installing the vehicle certificate (counter indexes 11 to 19).
using DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetime =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint16_t, 9>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetimeSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetime>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_0804
