#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_15f0 {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPush";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_15f0::"
    "DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPush";

// DID 0x15F0: Read answers the failure flags of the diagnostic push (causes 35 to 38).
using DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPush =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint8_t, 4>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPush>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_15f0
