#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "crypto/FragmentData.h"

namespace pnc::pnc_zorn::pnc_certificate_administration {

// What the contract validation and installation take out of one decoded
// CertificateInstallationRes.
class CertificateInstallationResDataInterface {
public:
    // Byte strings hold raw octets; chains are DER certificates, leaf first.
    struct CertInstResData {
        std::vector<std::string> contract_cert_chain;
        // Its first certificate's key signed the message.
        std::vector<std::string> sa_prov_cert_chain;
        std::string signature_value;
        // SignedInfo re-encoded alone, the octets the signature covers.
        std::string signed_info_exi;
        std::string encrypted_private_key;
        std::string dh_pub_key;
        // As the message holds it.
        std::string contract_emaid;
    };
    using FragmentsData = std::array<pnc::pnc_utilities::cryptolib_objects::FragmentData_, 4>;

    virtual ~CertificateInstallationResDataInterface() = default;

    // Absent when a part of the message is missing or cannot be re-encoded.
    virtual const std::optional<CertInstResData>& get_cert_inst_res_data() const = 0;
    // The four signed body elements re-encoded, each beside the digest its
    // Reference gives; four empty pairs when the message does not pair them
    // one to one. Throws nothing.
    virtual FragmentsData build_fragments_data() const = 0;
};

}  // namespace pnc::pnc_zorn::pnc_certificate_administration
