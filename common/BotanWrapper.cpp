/*
 * Codes Base64 with Botan and turns exceptions into a logged error and an empty string. The
 * URL-safe variants build on the plain ones and differ only in two alphabet characters, which are
 * swapped after encoding and before decoding.
 */
#include "common/BotanWrapper.h"

#include <botan/base64.h>

#include <algorithm>
#include <exception>

#include "platform/log/Logging.h"

namespace pnc::pnc_common {

BotanWrapper::BotanWrapper() : m_logger(ara::log::CreateLogger("B64", "Base64 encode/decode component")) {}

std::string BotanWrapper::base64_encode(const std::string& input) {
    try {
        const std::string text =
            Botan::base64_encode(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        m_logger.LogInfo() << "[Base64] Encoded";
        return text;
    } catch (...) {
        m_logger.LogError() << "[Base64] Encoding failed - unknown exception";
        return {};
    }
}

std::string BotanWrapper::base64_decode(const std::string& input) {
    try {
        // The second argument makes Botan ignore whitespace in the input.
        const auto octets = Botan::base64_decode(input, true);
        m_logger.LogInfo() << "[Base64] Decoded";
        // Building from iterators keeps zero octets, which a C-string constructor would cut at.
        return std::string(octets.begin(), octets.end());
    } catch (const std::exception& e) {
        m_logger.LogError() << "[Base64] Decoding failed - exception: " << e.what();
    } catch (...) {
        m_logger.LogError() << "[Base64] Decoding failed - unknown exception";
    }
    return {};
}

std::string BotanWrapper::base64_encodeSafeURL(const std::string& input) {
    m_logger.LogInfo() << "[Base64] SafeURL Encoded";
    try {
        std::string text = base64_encode(input);
        // Padding stays in place: octets FB FF encode to "+/8=" and become "-_8=". A failed
        // encoding arrives as an empty string and passes through unchanged.
        std::replace(text.begin(), text.end(), '+', '-');
        std::replace(text.begin(), text.end(), '/', '_');
        return text;
    } catch (const std::exception& e) {
        m_logger.LogError() << "[Base64] Encoding SafeURLfailed - exception" << e.what();
    } catch (...) {
        m_logger.LogError() << "[Base64] Encoding SafeURLfailed - exception";
    }
    return {};
}

std::string BotanWrapper::base64_decodeSafeURL(const std::string& input) {
    std::string text = input;
    m_logger.LogInfo() << "[Base64] input size - " << text.size();
    for (char& c : text) {
        // Characters of the plain alphabet are refused, so "+/8=" gives an empty result while
        // "-_8=" is mapped to "+/8=" and decoded to FB FF.
        if (c == '+' || c == '/') {
            m_logger.LogError() << "[Base64] URL_Safe Decoding failed! Input contains + or / characters.";
            return {};
        }
        if (c == '-') {
            c = '+';
        } else if (c == '_') {
            c = '/';
        }
    }
    std::string octets = base64_decode(text);
    // base64_decode reports failure only by an empty result, so empty input takes this branch too.
    if (octets.empty()) {
        m_logger.LogError() << "[Base64] URL_Safe Decoding failed!";
    } else {
        m_logger.LogInfo() << "[Base64] URL_Safe Decoded";
    }
    return octets;
}

}  // namespace pnc::pnc_common
