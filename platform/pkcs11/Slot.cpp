/*
 * Finds slots by the state and label of their tokens, and initialises tokens. The static lookups
 * share SlotList for the ids, then read each token's info to filter on the initialised flag or the
 * label. They skip a slot whose info cannot be read, whereas get_token_info throws.
 */
#include "platform/pkcs11/Slot.h"

#include <algorithm>

#include "platform/pkcs11/PKCS11_ReturnError.h"
#include "platform/settings/Settings.h"

namespace Botan::PKCS11 {

namespace {

std::vector<CK_SLOT_ID> SlotList(Module& module, bool token_present) {
    // The first call, with a null list, only reports how many ids there are; the second fills a
    // buffer of that size.
    CK_ULONG count = 0;
    PKCS11_ReturnError::check(module.functions()->C_GetSlotList(token_present ? CK_TRUE : CK_FALSE, nullptr, &count),
                              "C_GetSlotList");
    std::vector<CK_SLOT_ID> slots(count);
    PKCS11_ReturnError::check(module.functions()->C_GetSlotList(token_present ? CK_TRUE : CK_FALSE, slots.data(), &count),
                              "C_GetSlotList");
    // The second call sets count to the number of ids written, so a list that has shrunk in
    // between leaves no stale zero ids at the end.
    slots.resize(count);
    return slots;
}

// PKCS#11 labels are blank-padded and have no terminator, so the size must be passed. "ab" with 30
// blanks has its last non-blank at 1 and gives 2 characters; all blanks give an empty string.
std::string Unpad(const unsigned char* text, std::size_t size) {
    std::string value(reinterpret_cast<const char*>(text), size);
    const auto end = value.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : value.substr(0, end + 1);
}

}  // namespace

Slot::Slot(Module& module, CK_SLOT_ID slot_id) : m_module(module), m_slot_id(slot_id) {}

std::vector<CK_SLOT_ID> Slot::get_available_slots(Module& module, bool token_present) {
    const std::string wanted_label = pnc::platform::Settings::TokenLabel();
    std::vector<CK_SLOT_ID> usable;
    for (CK_SLOT_ID id : SlotList(module, token_present)) {
        CK_TOKEN_INFO info{};
        // A slot without a token fails C_GetTokenInfo, so it is dropped even when token_present is
        // false.
        if (module.functions()->C_GetTokenInfo(id, &info) != CKR_OK || (info.flags & CKF_TOKEN_INITIALIZED) == 0) {
            continue;
        }
        if (wanted_label.empty() || Unpad(info.label, sizeof info.label) == wanted_label) {
            usable.push_back(id);
        }
    }
    return usable;
}

std::optional<CK_SLOT_ID> Slot::get_slot_with_token_label(Module& module, const std::string& label) {
    for (CK_SLOT_ID id : SlotList(module, true)) {
        CK_TOKEN_INFO info{};
        if (module.functions()->C_GetTokenInfo(id, &info) == CKR_OK && (info.flags & CKF_TOKEN_INITIALIZED) != 0 &&
            Unpad(info.label, sizeof info.label) == label) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<CK_SLOT_ID> Slot::get_uninitialised_slot(Module& module) {
    for (CK_SLOT_ID id : SlotList(module, true)) {
        CK_TOKEN_INFO info{};
        if (module.functions()->C_GetTokenInfo(id, &info) == CKR_OK && (info.flags & CKF_TOKEN_INITIALIZED) == 0) {
            return id;
        }
    }
    return std::nullopt;
}

CK_TOKEN_INFO Slot::get_token_info() const {
    CK_TOKEN_INFO info{};
    PKCS11_ReturnError::check(m_module.functions()->C_GetTokenInfo(m_slot_id, &info), "C_GetTokenInfo");
    return info;
}

std::string Slot::get_token_label() const {
    const CK_TOKEN_INFO info = get_token_info();
    return Unpad(info.label, sizeof info.label);
}

void Slot::initialize(const std::string& label, const secure_vector<uint8_t>& so_pin) const {
    // C_InitToken takes exactly 32 label bytes, blank-padded and without a terminator. A 5-byte
    // label gets 27 blanks; a longer one is cut after 32 bytes.
    unsigned char padded[32];
    std::fill(std::begin(padded), std::end(padded), ' ');
    std::copy_n(label.begin(), std::min(label.size(), sizeof padded), padded);
    PKCS11_ReturnError::check(m_module.functions()->C_InitToken(m_slot_id, const_cast<uint8_t*>(so_pin.data()),
                                                               so_pin.size(), padded),
                              "C_InitToken");
}

}  // namespace Botan::PKCS11
