/*
 * Turns the text of an answer option into an answer kind by exact, case-sensitive match; the given
 * delay is stored unchanged with whichever kind matches, the never kind included.
 */
#include "tools/pnc-someip/Answer_mode.h"

#include "tools/pnc-someip/Command_line.h"

namespace pnc::someip_tool {

Answer_mode Answer_mode::Parse(const std::string& text, std::chrono::milliseconds delay) {
    if (text == "echo") {
        return Answer_mode{Kind::echo, delay};
    }
    if (text == "error") {
        return Answer_mode{Kind::error, delay};
    }
    if (text == "never") {
        return Answer_mode{Kind::never, delay};
    }
    throw Usage_error("--answer takes echo, error or never, not \"" + text + "\"");
}

}  // namespace pnc::someip_tool
