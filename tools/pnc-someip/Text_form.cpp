/*
 * Converts between the text of the value syntax and numbers, bools, bytes and name=value pairs.
 * The parsers take the whole text or throw, so a value that is only partly readable is not
 * silently cut short.
 */
#include "tools/pnc-someip/Text_form.h"

#include <botan/hex.h>

#include <cctype>
#include <stdexcept>

namespace pnc::someip_tool {

std::uint64_t Text_form::ParseNumber(const std::string& text, std::size_t width) {
    std::size_t used = 0;
    std::uint64_t value = 0;
    const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    try {
        if (!text.empty() && text[0] != '-' && text[0] != '+') {
            // A leading sign skips the conversion and leaves used at 0, because stoull would wrap
            // "-1" to a huge number instead of failing.
            value = std::stoull(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
        }
    } catch (const std::exception&) {
        used = 0;
    }
    // The count of characters used must cover all digits, so "12ab" fails with 2 of 4. For width
    // 1, "0x1F" gives 31, while 256 >> 8 is 1 and is refused. Width 8 skips the shift, as shifting
    // by 64 bits is undefined.
    if (used == 0 || used != (hex ? text.size() - 2 : text.size()) || (width < 8 && value >> (8 * width) != 0)) {
        throw std::invalid_argument("\"" + text + "\" is no number of " + std::to_string(width) + " bytes");
    }
    return value;
}

bool Text_form::ParseBool(const std::string& text) {
    if (text == "true" || text == "1") {
        return true;
    }
    if (text == "false" || text == "0") {
        return false;
    }
    throw std::invalid_argument("\"" + text + "\" is no bool (true or false)");
}

std::vector<std::uint8_t> Text_form::ParseHex(const std::string& text) {
    if (text.size() % 2 != 0) {
        throw std::invalid_argument("\"" + text + "\" is no hex byte string");
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        // Both digits are checked first because stoul alone would accept pairs such as "+1" or
        // "1g".
        if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0 ||
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) == 0) {
            throw std::invalid_argument("\"" + text + "\" is no hex byte string");
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string Text_form::Hex(const std::uint8_t* data, std::size_t size) {
    return Botan::hex_encode(data, size, false);
}

std::vector<std::pair<std::string, std::string>> Text_form::ParsePairs(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string pair = text.substr(start, end - start);
        // Splits at the first equals sign, so "a=b=c" gives the value "b=c", and "a=" gives an
        // empty one. A comma always ends the pair.
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw std::invalid_argument("\"" + pair + "\" is no name=value pair");
        }
        pairs.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        start = end + 1;
    }
    return pairs;
}

std::string Text_form::JoinPairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text;
    for (const auto& [name, value] : pairs) {
        // Nothing is escaped, so a value that contains a comma does not come back the same through
        // ParsePairs.
        text += (text.empty() ? "" : ",") + name + "=" + value;
    }
    return text;
}

}  // namespace pnc::someip_tool
