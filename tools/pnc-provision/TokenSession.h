#pragma once

#include <botan/secmem.h>

#include <string>

#include "platform/pkcs11/Module.h"
#include "platform/pkcs11/Session.h"
#include "platform/pkcs11/Slot.h"

namespace pnc::provisioning {

// A read-write session, logged in as the user, on the token with the given
// label of the module that SOFTHSM2_CONF currently configures. Throws
// std::runtime_error when the token is missing or refuses the login.
class TokenSession {
public:
    TokenSession(const std::string& token_label, const Botan::secure_vector<uint8_t>& pin);
    TokenSession(const TokenSession&) = delete;
    TokenSession& operator=(const TokenSession&) = delete;

    Botan::PKCS11::Session& Get() { return m_session; }

private:
    Botan::PKCS11::Module m_module;
    Botan::PKCS11::Slot m_slot;
    Botan::PKCS11::Session m_session;
};

}  // namespace pnc::provisioning
