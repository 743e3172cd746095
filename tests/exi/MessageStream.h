#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pnc::pnc_common::test {

// The value of a required attribute: a literal, or (empty text) a string-table
// hit whose index takes `hit_width` bits.
struct RequiredValue {
    std::string text;
    std::uint32_t hit_index = 0;
    unsigned hit_width = 0;
};

// A CertificateInstallationRes written event by event with the event codes of
// the message grammar spelled out by hand, independent of the decoder, so that
// a test can change one value and see what the decoder makes of it.
struct MessageStream {
    std::string session_id = std::string(8, '\x5A');
    std::uint32_t body_code = 6;  // CertificateInstallationRes
    std::uint32_t response_code = 0;
    std::string sa_leaf = std::string(20, 'S');
    std::vector<std::string> sa_sub_certificates;
    std::string contract_chain_id = "id1";  // empty: no Id attribute
    std::string contract_leaf = std::string(20, 'C');
    std::vector<std::string> contract_sub_certificates;
    std::string encrypted_key = std::string(48, 'K');
    RequiredValue encrypted_key_id{"id2"};
    std::string dh_public_key = std::string(65, 'D');
    RequiredValue dh_public_key_id{"id3"};
    std::string emaid = "UKSWI123456789A";
    RequiredValue emaid_id{"id4"};
    bool with_signature = false;
    std::string signature_value_id;  // empty: no Id attribute
    std::string signature_value = std::string(64, 'V');
    std::string reference_uri = "#id1";
    std::string digest_value = std::string(32, 'H');
    std::vector<std::uint8_t> trailing;

    std::vector<std::uint8_t> bytes() const;
};

}  // namespace pnc::pnc_common::test
