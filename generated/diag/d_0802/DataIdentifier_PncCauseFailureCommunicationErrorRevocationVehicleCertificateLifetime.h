#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_0802 {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetime";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_0802::"
    "DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetime";

// DID 0x0802: Read answers the lifetime counter of revoking the vehicle certificate (counter index 27).
using DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetime =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint16_t, 1>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetimeSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetime>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_0802
