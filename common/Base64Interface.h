#pragma once

#include <string>

namespace pnc::pnc_common {

// Base64 and URL-safe Base64 coding as the zorn side sees it. Octets travel
// in std::string; an empty result means empty input or failure.
class Base64Interface {
public:
    virtual std::string Decode(const std::string& input) const = 0;
    virtual std::string Encode(const std::string& input) const = 0;
    virtual std::string EncodeSafeURL(const std::string& input) const = 0;
    virtual std::string DecodeSafeURL(const std::string& input) const = 0;
    virtual ~Base64Interface() = default;
};

}  // namespace pnc::pnc_common
