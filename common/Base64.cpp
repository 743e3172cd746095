/*
 * Forwards the four Base64 operations to a shared coder and returns its results as they are,
 * including the empty string that stands for failure.
 */
#include "common/Base64.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_common {

Base64::Base64(std::shared_ptr<BotanInterface> botan)
    : m_logger(ara::log::CreateLogger("B64", "Base64 encode/decode component")), m_botan(std::move(botan)) {}

// m_botan is dereferenced without a check here and below, so the constructor needs a non-null
// coder.
std::string Base64::Decode(const std::string& input) const { return m_botan->base64_decode(input); }

std::string Base64::Encode(const std::string& input) const { return m_botan->base64_encode(input); }

std::string Base64::EncodeSafeURL(const std::string& input) const { return m_botan->base64_encodeSafeURL(input); }

std::string Base64::DecodeSafeURL(const std::string& input) const { return m_botan->base64_decodeSafeURL(input); }

}  // namespace pnc::pnc_common
