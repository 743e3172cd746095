#pragma once

#include <chrono>
#include <string>

namespace pnc::someip_tool {

// How the tool, serving a service, answers set requests: with the request
// itself, with an error (E_NOT_OK), or not at all; optionally late.
struct Answer_mode {
    enum class Kind { echo, error, never };

    Kind kind = Kind::echo;
    std::chrono::milliseconds delay{0};

    // "echo", "error" or "never"; throws Usage_error otherwise.
    static Answer_mode Parse(const std::string& text, std::chrono::milliseconds delay);
};

}  // namespace pnc::someip_tool
