/*
 * Loads test data from below the PNC_TEST_DATA directory, as raw octets or parsed as JSON on top
 * of the same read, and turns octets into hexadecimal text.
 */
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
    // Without this check a missing file would come back as an empty vector.
    if (!file) {
        throw std::runtime_error("cannot read " + vector_path(relative_path));
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

nlohmann::json read_expected(const std::string& relative_path) {
    const std::vector<std::uint8_t> text = read_vector(relative_path);
    return nlohmann::json::parse(text.begin(), text.end());
}

// Two upper-case digits an octet, high half first: 0x0A gives "0A".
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
