#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pnc::someip_tool {

// The small text conversions of the tool's value syntax. Parsers throw
// std::invalid_argument naming the text that does not fit.
class Text_form {
public:
    static std::uint64_t ParseNumber(const std::string& text, std::size_t width);
    static bool ParseBool(const std::string& text);
    static std::vector<std::uint8_t> ParseHex(const std::string& text);
    static std::string Hex(const std::uint8_t* data, std::size_t size);
    static std::string Hex(const std::vector<std::uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }
    // "a=1,b=2" -> {{"a","1"},{"b","2"}}; an empty text has no pairs.
    static std::vector<std::pair<std::string, std::string>> ParsePairs(const std::string& text);
    static std::string JoinPairs(const std::vector<std::pair<std::string, std::string>>& pairs);
};

}  // namespace pnc::someip_tool
