/*
 * Hands the finished text to std::runtime_error and joins prefix and message with one colon.
 */
#include "exi/Exception.h"

namespace pnc::pnc_common {

Exception::Exception(const std::string& what) : std::runtime_error(what) {}

std::string Exception::build_what(const std::string& prefix, const std::string& message) {
    return prefix + ":" + message;
}

}  // namespace pnc::pnc_common
