#pragma once

#include <botan/secmem.h>

#include <string>

namespace pnc::provisioning {

// Initialises a token of the module that SOFTHSM2_CONF configures: label,
// a random security officer PIN that is not kept, and the user PIN.
class TokenInitializer {
public:
    // True when it initialised the token, false when a token with the label
    // was there already. Throws std::runtime_error when the token cannot be
    // opened or initialised.
    static bool EnsureToken(const std::string& token_label, const Botan::secure_vector<uint8_t>& user_pin);
};

}  // namespace pnc::provisioning
