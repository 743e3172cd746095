#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_0803 {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetime";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_0803::"
    "DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetime";

// DID 0x0803: Read answers the lifetime counters of communicating a vehicle certificate installation (counter
// indexes 20 to 26).
using DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetime =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint16_t, 7>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetimeSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetime>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_0803
