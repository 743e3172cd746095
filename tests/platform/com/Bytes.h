/*
 * Converts between hex text and bytes, so that tests can write and compare payloads as readable
 * strings.
 */
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace pnc::test_service {

// "00 00 00 10 | 20 00" -> bytes; blanks and bars only separate.
inline std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (const char c : text) {
        // The cast matters: a negative char passed to isxdigit is undefined behaviour.
        if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
            digits += c;
        }
    }
    // Digits pair up across separators, so "0 1" gives the one byte 0x01.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const auto byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        // 0xab gives a, then b.
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

}  // namespace pnc::test_service
