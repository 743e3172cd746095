#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_0808 {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureInstallationContract";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_0808::"
    "DataIdentifier_PncCauseFailureInstallationContract";

// DID 0x0808: Read answers the failure flags of installing a contract (causes 6 to 11).
using DataIdentifier_PncCauseFailureInstallationContract =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint8_t, 6>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureInstallationContractSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureInstallationContract>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_0808
