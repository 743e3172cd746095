/*
 * Builds the header and payload JSON of a root CA container and signs them. Write makes the
 * signing input once and uses that same string for the signature and the output, so the two cannot
 * differ.
 */
#include "tools/pnc-brant/RootCaContainer.h"

#include <nlohmann/json.hpp>

#include "tools/pnc-brant/BrantText.h"

namespace pnc::brant {
namespace {

nlohmann::ordered_json Certificates(const std::vector<RootCaContainer::Der>& certificates) {
    // Made an array explicitly, so that an empty list is written as [] and not as null.
    nlohmann::ordered_json texts = nlohmann::ordered_json::array();
    for (const auto& der : certificates) {
        texts.push_back(EncodeCertificate(der));
    }
    return texts;
}

}  // namespace

std::string RootCaContainer::HeaderJson() const {
    // The ordered type keeps members as inserted; plain json would sort them by name.
    nlohmann::ordered_json header;
    header["alg"] = alg;
    header["x5c"] = Certificates(signer_chain);
    header["cid"] = cid;
    header["ts"] = ts;
    return header.dump();
}

std::string RootCaContainer::PayloadJson() const {
    nlohmann::ordered_json payload;
    payload["V2gTrustAnchors"] = Certificates(v2g_roots);
    payload["PeTrustAnchors"] = Certificates(pe_roots);
    return payload.dump();
}

std::string RootCaContainer::Write(const Botan::Private_Key& key) const {
    const std::string signingInput = SigningInput(HeaderJson(), PayloadJson());
    return Assemble(signingInput, Sign(signingInput, key));
}

}  // namespace pnc::brant
