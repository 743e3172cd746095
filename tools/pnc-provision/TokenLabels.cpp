#include "tools/pnc-provision/TokenLabels.h"

namespace pnc::provisioning {

std::string TokenLabels::TrustAnchor(int key_id) { return "1_" + std::to_string(key_id); }

std::string TokenLabels::RootCertificate(bool v2g, int slot_index) {
    return std::string(v2g ? "5_2" : "5_1") + std::to_string(slot_index + 1);
}

std::string TokenLabels::ContractElement(int kind, int slot_index) {
    return "5_" + std::to_string(kind) + std::to_string(slot_index);
}

std::string TokenLabels::VehicleElement(int kind, int set_digit) {
    return "5_" + std::to_string(kind) + std::to_string(set_digit);
}

}  // namespace pnc::provisioning
