#pragma once

#include <cstdint>

namespace pnc::pnc_common {

// How an element type's character content travels and shows in the tree.
enum class ChType : std::uint32_t {
    CH_NONE = 0,           // complex content only
    CH_HEX_BINARY = 1,     // octets, upper-case hexadecimal in the tree
    CH_STRING = 2,         // printable characters
    CH_STRING_LOOKUP = 3,  // printable characters or a string-table hit
    CH_BASE64_BINARY = 4,  // octets, Base64 in the tree
    CH_ENUMERATION = 5,    // index of an enumeration value
};

}  // namespace pnc::pnc_common
