#pragma once

#include <botan/secmem.h>

#include <cstdint>
#include <string>

namespace pnc::provisioning {

// Label texts ("<category>_<id>") of the objects that tests and demos seed.
class TokenLabels {
public:
    // 1_10 .. 1_15: the initial trust anchor element with that key id.
    static std::string TrustAnchor(int key_id);
    // 5_21 .. 5_25 (V2G) or 5_11 .. 5_15 (PE) for slot index 0 .. 4.
    static std::string RootCertificate(bool v2g, int slot_index);
    // 5_<kind><slot>: kind 3 MO Sub-CA 1, 4 MO Sub-CA 2, 5 contract
    // certificate, 6 contract private key; slot 0 .. 9.
    static std::string ContractElement(int kind, int slot_index);
    // 5_<kind><set>: kind 7 certificate, 8 private key, 9 public key;
    // set digit 0 or 1.
    static std::string VehicleElement(int kind, int set_digit);
    // The text of a stored label: one category octet and the id in four
    // octets, least significant first, give "<category>_<id>"; any other
    // value is shown in hex ("0x...", "empty").
    static std::string FromStored(const Botan::secure_vector<uint8_t>& stored);
};

}  // namespace pnc::provisioning
