#include "tools/pnc-provision/TokenSession.h"

#include <stdexcept>

namespace pnc::provisioning {

namespace {

CK_SLOT_ID SlotOf(Botan::PKCS11::Module& module, const std::string& token_label) {
    const auto slot = Botan::PKCS11::Slot::get_slot_with_token_label(module, token_label);
    if (!slot) {
        throw std::runtime_error("no token labelled \"" + token_label + "\"");
    }
    return *slot;
}

}  // namespace

TokenSession::TokenSession(const std::string& token_label, const Botan::secure_vector<uint8_t>& pin)
    : m_module(""), m_slot(m_module, SlotOf(m_module, token_label)), m_session(m_slot, false) {
    m_session.login(Botan::PKCS11::UserType::User, pin);
}

}  // namespace pnc::provisioning
