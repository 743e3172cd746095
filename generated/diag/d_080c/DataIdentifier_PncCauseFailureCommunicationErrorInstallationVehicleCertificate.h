#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_080c {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificate";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_080c::"
    "DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificate";

// DID 0x080C: Read answers the failure flags of communicating a vehicle certificate installation (causes 27 to 33).
using DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificate =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint8_t, 7>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificate>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_080c
