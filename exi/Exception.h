#pragma once

#include <stdexcept>
#include <string>

namespace pnc::pnc_common {

// Base of every exception the EXI codec throws; callers outside the codec
// catch this family (and the standard exceptions the bit reader raises).
class Exception : public std::runtime_error {
public:
    // "<prefix>:<message>"; the prefixes already end in a colon, so texts read
    // "ExiDecoderException::Unsupported EXI header".
    static std::string build_what(const std::string& prefix, const std::string& message);

protected:
    explicit Exception(const std::string& what);
};

}  // namespace pnc::pnc_common
