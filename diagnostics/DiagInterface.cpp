#include "diagnostics/DiagInterface.h"

namespace pnc::diag {

// Out of line, so that the interface's type information lives in one library.
DiagInterface::~DiagInterface() = default;

}  // namespace pnc::diag
