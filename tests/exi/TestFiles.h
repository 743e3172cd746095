#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pnc::pnc_common::test {

// Files under tests/data/exi; a missing file fails the calling test by throwing.
std::vector<std::uint8_t> read_vector(const std::string& relative_path);
nlohmann::json read_expected(const std::string& relative_path);

std::string to_hex(const std::vector<std::uint8_t>& bytes);

}  // namespace pnc::pnc_common::test
