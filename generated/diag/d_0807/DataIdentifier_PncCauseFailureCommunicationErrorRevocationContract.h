#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_0807 {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureCommunicationErrorRevocationContract";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_0807::"
    "DataIdentifier_PncCauseFailureCommunicationErrorRevocationContract";

// DID 0x0807: Read answers the failure flag of revoking a contract (cause 34).
using DataIdentifier_PncCauseFailureCommunicationErrorRevocationContract =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint8_t, 1>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureCommunicationErrorRevocationContract>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_0807
