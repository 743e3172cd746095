#include "tests/exi/TestFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pnc::pnc_common::test {
namespace {

std::string vector_path(const std::string& relative_path) {
    return std::string(PNC_TEST_DATA) + "/exi/" + relative_path;
}

}  // namespace

std::vector<std::uint8_t> read_vector(const std::string& relative_path) {
    std::ifstream file(vector_path(relative_path), std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + vector_path(relative_path));
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

nlohmann::json read_expected(const std::string& relative_path) {
    const std::vector<std::uint8_t> text = read_vector(relative_path);
    return nlohmann::json::parse(text.begin(), text.end());
}

std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string to_hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const std::uint8_t byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0F]);
    }
    return hex;
}

}  // namespace pnc::pnc_common::test
