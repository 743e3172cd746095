#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace pnc::test {

// A PIN file as the process takes it: the PIN alone, readable by its owner only.
inline void WritePinFile(const std::filesystem::path& file, const std::string& pin) {
    std::ofstream(file, std::ios::trunc) << pin;
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
}

// A PIN of the same length that the token does not take.
inline std::string WrongPin(std::string pin) {
    pin.back() = pin.back() == '0' ? '1' : '0';
    return pin;
}

}  // namespace pnc::test
