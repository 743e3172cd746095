#pragma once

#include <cstdint>

#include "generated/diag/DataIdentifier.h"

namespace orvel::services::diag::d_15f1 {

inline constexpr char kInterfaceName[] =
    "DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetime";
inline constexpr char kServiceName[] =
    "orvel::services::diag::d_15f1::"
    "DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetime";

// DID 0x15F1: Read answers the lifetime counters of the diagnostic push (counter indexes 35 to 38).
using DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetime =
    DataIdentifier<kInterfaceName, kServiceName, DataIdentifierRecord<std::uint16_t, 4>>;

namespace skeleton {
using DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetimeSkeleton =
    DataIdentifierSkeleton<DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetime>;
}  // namespace skeleton

}  // namespace orvel::services::diag::d_15f1
