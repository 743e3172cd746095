#pragma once

#include <string>

#include "tests/common/ShellCommand.h"

namespace pnc::test {

// The pnc-provision of this build.
inline const std::string kProvisionTool = std::string(PNC_BINARY_DIR) + "/tools/pnc-provision/pnc-provision";
// The status of a run that PNC_TEST_EXIT_AFTER_WRITE cut.
constexpr int kCutStatus = 86;

// A shell command with its standard error in its output.
inline ShellResult RunCommand(const std::string& command) { return RunShellCommand(command + " 2>&1"); }

}  // namespace pnc::test
