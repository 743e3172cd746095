#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_080e {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureInstallationContractLifetime";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_080e::"
    "DataIdentifier_PncCauseFailureInstallationContractLifetime";

// DID 0x080E: Read answers the lifetime counters of installing a contract (counter indexes 28 to 33).
using DataIdentifier_PncCauseFailureInstallationContractLifetime =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint16_t, 6>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureInstallationContractLifetimeSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureInstallationContractLifetime>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_080e
