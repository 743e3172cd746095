#pragma once

#include <botan/pk_keys.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pnc::brant {

// A root CA container as the backend writes it: the header names the
// algorithm, the signer chain ("x5c", standard Base64 DER, the signer first),
// the container id and a time stamp; the payload lists the V2G and PE root CA
// certificates.
struct RootCaContainer {
    using Der = std::vector<std::uint8_t>;

    std::string alg = "ES256";
    std::string cid;
    std::string ts;
    std::vector<Der> signer_chain;
    std::vector<Der> v2g_roots;
    std::vector<Der> pe_roots;

    // {"alg":..,"x5c":[..],"cid":..,"ts":..}
    std::string HeaderJson() const;
    // {"V2gTrustAnchors":[..],"PeTrustAnchors":[..]}, both always present.
    std::string PayloadJson() const;
    // The container text signed with `key` (the signer's) over its first two
    // parts.
    std::string Write(const Botan::Private_Key& key) const;
};

}  // namespace pnc::brant
