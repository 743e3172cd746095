#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_0801 {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetime";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_0801::"
    "DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetime";

// DID 0x0801: Read answers the lifetime counter of revoking a contract (counter index 34).
using DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetime =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint16_t, 1>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetimeSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetime>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_0801
