/*
 * Instantiates the shared data-identifier interface and skeleton with six 16-bit members, so the
 * record takes 12 bytes on the wire.
 */
#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_0805 {

// A named array is needed because a string literal cannot be a template argument; inline gives it
// one address in the whole program, so every includer gets the same type. It also starts the text
// of what().
inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetime";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_0805::"
    "DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetime";

// DID 0x0805: Read answers the lifetime counters of reporting unvalidatable root certificates (counter indexes 5 to
// 10).
using DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetime =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint16_t, 6>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetimeSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetime>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_0805
