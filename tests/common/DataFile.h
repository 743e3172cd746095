#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace pnc::test {

// A file under tests/data (PNC_TEST_DATA of the test target); a missing file
// throws, which fails the calling test.
inline std::vector<std::uint8_t> ReadDataFile(const std::string& relative_path) {
    const std::string path = std::string(PNC_TEST_DATA) + "/" + relative_path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("test data file missing: " + path);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pnc::test
