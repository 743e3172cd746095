/*
 * Binds the shared data-identifier interface and skeleton to a record of six one-byte members, 6
 * bytes on the wire, one for each cause from 12 to 17.
 */
#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_080a {

// Prefix of the what() text, which continues with "::UDSServiceFailed::2".
inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates";
// The adjacent literals join into one qualified name, which becomes the interface's service_name
// and repeats the namespace and alias used here.
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_080a::"
    "DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates";

// DID 0x080A: Read answers the failure flags of reporting unvalidatable root certificates (causes 12 to 17).
using DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint8_t, 6>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_080a
