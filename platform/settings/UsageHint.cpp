/*
 * Writes two lines and no more, leaving the exit with kStatus to the caller.
 */
#include "platform/settings/UsageHint.h"

namespace pnc::platform {

void UsageHint::Write(std::ostream& err, const std::string& command, const std::string& reason) {
    err << command << ": " << reason << "\nTry '" << command << " --help' for the usage.\n";
}

}  // namespace pnc::platform
