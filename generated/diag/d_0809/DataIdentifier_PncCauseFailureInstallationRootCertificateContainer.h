#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_0809 {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureInstallationRootCertificateContainer";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_0809::"
    "DataIdentifier_PncCauseFailureInstallationRootCertificateContainer";

// DID 0x0809: Read answers the failure flags of installing a root certificate container (causes 0 to 4).
using DataIdentifier_PncCauseFailureInstallationRootCertificateContainer =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint8_t, 5>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureInstallationRootCertificateContainerSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureInstallationRootCertificateContainer>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_0809
