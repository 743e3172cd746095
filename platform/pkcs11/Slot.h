#pragma once

#include <p11-kit/pkcs11.h>

#include <botan/secmem.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/pkcs11/Module.h"

namespace Botan::PKCS11 {

// A slot of the module. Holds a reference to the module, which must outlive it.
class Slot {
public:
    Slot(Module& module, CK_SLOT_ID slot_id);

    // The slots whose token the system may use: present and initialised,
    // and labelled as PNC_TOKEN_LABEL says when it is set. SoftHSM2 also
    // lists a free, uninitialised slot, which is left out.
    static std::vector<CK_SLOT_ID> get_available_slots(Module& module, bool token_present);
    // The initialised token with this label, whatever PNC_TOKEN_LABEL says.
    static std::optional<CK_SLOT_ID> get_slot_with_token_label(Module& module, const std::string& label);
    // A present token that has not been initialised yet, if any.
    static std::optional<CK_SLOT_ID> get_uninitialised_slot(Module& module);

    Module& module() const { return m_module; }
    CK_SLOT_ID slot_id() const { return m_slot_id; }
    CK_TOKEN_INFO get_token_info() const;
    // The token label without its blank padding.
    std::string get_token_label() const;

    // C_InitToken: gives the token its label and security officer PIN.
    void initialize(const std::string& label, const secure_vector<uint8_t>& so_pin) const;

private:
    Module& m_module;
    CK_SLOT_ID m_slot_id;
};

}  // namespace Botan::PKCS11
