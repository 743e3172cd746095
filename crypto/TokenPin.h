#pragma once

#include <cstdint>
#include <string>

#include <botan/secmem.h>

namespace pnc::pnc_common {

// The user PIN, read once from where the settings name it (the PIN file or
// PNC_TOKEN_PIN) and kept in memory that is wiped when it goes: every later
// login uses it, so a deployment may remove a PIN file that it hands over
// once the process has read it. A setting that names another place is read
// anew; a PIN that cannot be read is read again at the next login.
class TokenPin {
public:
    // The PIN; throws std::runtime_error, saying why, when none can be read.
    const Botan::secure_vector<std::uint8_t>& Get();

private:
    Botan::secure_vector<std::uint8_t> m_pin;
    // Where m_pin came from; empty while none was read.
    std::string m_source;
};

}  // namespace pnc::pnc_common
