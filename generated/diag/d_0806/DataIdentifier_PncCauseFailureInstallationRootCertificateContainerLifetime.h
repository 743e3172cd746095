#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_0806 {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetime";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_0806::"
    "DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetime";

// DID 0x0806: Read answers the lifetime counters of installing a root certificate container (counter indexes 0 to
// 4).
using DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetime =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint16_t, 5>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetimeSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetime>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_0806
