#pragma once

#include <string>

namespace pnc::pnc_common {

// Base64 coding over a crypto library. Text and octets both travel in
// std::string; an empty result means empty input or failure.
class BotanInterface {
public:
    virtual ~BotanInterface() = default;
    virtual std::string base64_encode(const std::string& input) = 0;
    virtual std::string base64_decode(const std::string& input) = 0;
    virtual std::string base64_encodeSafeURL(const std::string& input) = 0;
    virtual std::string base64_decodeSafeURL(const std::string& input) = 0;
};

}  // namespace pnc::pnc_common
