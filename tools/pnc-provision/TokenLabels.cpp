/*
 * Composes label texts from their numbers and turns stored binary labels back into the same form.
 */
#include "tools/pnc-provision/TokenLabels.h"

#include <botan/hex.h>

namespace pnc::provisioning {

std::string TokenLabels::TrustAnchor(int key_id) { return "1_" + std::to_string(key_id); }

// The slot index counts from 0 but the label from 1: V2G with index 4 gives "5_2" and "5", so
// "5_25".
std::string TokenLabels::RootCertificate(bool v2g, int slot_index) {
    return std::string(v2g ? "5_2" : "5_1") + std::to_string(slot_index + 1);
}

std::string TokenLabels::ContractElement(int kind, int slot_index) {
    return "5_" + std::to_string(kind) + std::to_string(slot_index);
}

std::string TokenLabels::VehicleElement(int kind, int set_digit) {
    return "5_" + std::to_string(kind) + std::to_string(set_digit);
}

std::string TokenLabels::FromStored(const Botan::secure_vector<uint8_t>& stored) {
    if (stored.size() != 5) {
        return stored.empty() ? "empty" : "0x" + Botan::hex_encode(stored.data(), stored.size(), false);
    }
    std::uint32_t id = 0;
    for (std::size_t octet = 0; octet < 4; ++octet) {
        // The octets 05 15 00 00 00 give id 0x15, so "5_21". The cast precedes the shift to keep a
        // high last octet from overflowing int.
        id |= static_cast<std::uint32_t>(stored[1 + octet]) << (8 * octet);
    }
    return std::to_string(stored[0]) + "_" + std::to_string(id);
}

}  // namespace pnc::provisioning
