#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_080d {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificate";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_080d::"
    "DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificate";

// DID 0x080D: Read answers the failure flag of revoking the vehicle certificate (cause 5).
using DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificate =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint8_t, 1>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificate>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_080d
