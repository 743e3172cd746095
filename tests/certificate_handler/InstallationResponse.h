#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "certificate_handler/CCHAct_ContrValidateFragments.h"

namespace pnc::action_test {

// What the zorn side takes out of a CertificateInstallationRes for the
// actions, decoded with the product's EXI codec and its signed parts
// re-encoded the way the pnc-exi tool does.
struct InstallationResponse {
    using Bytes = std::vector<std::uint8_t>;

    // Throws when the stream does not decode or lacks a part.
    static InstallationResponse Decode(const Bytes& exi);

    // The four signed body elements in document order, each with the digest
    // its Reference states.
    pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_ContrValidateFragments::Fragments fragments;
    std::vector<std::string> provisioning_chain;  // DER octets, leaf first
    Bytes signature_value;                        // r || s
    Bytes signed_info;                            // SignedInfo re-encoded
    std::vector<std::string> contract_chain;      // contract, MO Sub-CA 2, MO Sub-CA 1
    std::string encrypted_private_key;            // IV || ciphertext
    std::string dh_public_key;                    // uncompressed point
    std::string emaid;
};

}  // namespace pnc::action_test
