#pragma once

#include <string>

#include "common/BotanInterface.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_common {

// Base64 and URL-safe Base64 ("-" and "_" for "+" and "/", padding kept)
// over Botan 2. Nothing throws: a failure gives an empty string and a log
// line. Holds no mutable state.
class BotanWrapper : public BotanInterface {
public:
    BotanWrapper();

    std::string base64_encode(const std::string& input) override;
    // Skips blanks and line breaks; input without "=" padding decodes too.
    std::string base64_decode(const std::string& input) override;
    std::string base64_encodeSafeURL(const std::string& input) override;
    // Refuses text with "+" or "/" without decoding it.
    std::string base64_decodeSafeURL(const std::string& input) override;

private:
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_common
