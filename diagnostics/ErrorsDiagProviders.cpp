#include "diagnostics/ErrorsDiagImpl.h"

namespace pnc::diag::error {

const std::vector<ErrorsDiagFactory> kErrorsDiagInCreationOrder{};

}  // namespace pnc::diag::error
