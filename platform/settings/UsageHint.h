#pragma once

#include <ostream>
#include <string>

namespace pnc::platform {

// What a command writes for a command line it cannot take: the reason, then
// one line that says where the usage is. The whole usage would push the
// reason out of sight.
class UsageHint {
public:
    // Exit status of a usage error.
    static constexpr int kStatus = 2;

    // "<command>: <reason>" and "Try '<command> --help' for the usage." on `err`.
    static void Write(std::ostream& err, const std::string& command, const std::string& reason);
};

}  // namespace pnc::platform
