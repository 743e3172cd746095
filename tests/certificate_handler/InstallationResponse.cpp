/*
 * Takes an EXI-encoded certificate installation response apart into the values that the contract
 * actions need as input. The message is decoded into a property tree; the signed parts are then
 * encoded again from that tree, and each is paired with the digest its signature reference gives.
 * Digests are copied, not compared. A missing mandatory element or reference ends in an exception,
 * so a caller does not get a half-filled result.
 */
#include "tests/certificate_handler/InstallationResponse.h"

#include <botan/base64.h>

#include <boost/property_tree/ptree.hpp>
#include <stdexcept>

#include "exi/ExiDecoder.h"
#include "exi/V2GGrammar.h"
#include "exi/SignedParts.h"

namespace pnc::action_test {

namespace {

using boost::property_tree::ptree;

const char* const kResponsePath = "ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes";
const char* const kSignaturePath = "ns7:V2G_Message.ns7:Header.ns4:Signature";

std::string Base64Octets(const std::string& text) {
    const auto octets = Botan::base64_decode(text);
    return std::string(octets.begin(), octets.end());
}

const ptree& Child(const ptree& tree, const std::string& path) { return tree.get_child(ptree::path_type(path, '.')); }

// Certificate, then each SubCertificates/Certificate, as DER octets.
std::vector<std::string> Chain(const ptree& chain) {
    std::vector<std::string> certificates = {Base64Octets(chain.get<std::string>("ns6:Certificate"))};
    // SubCertificates may be absent; the chain then holds the first certificate alone.
    if (const auto subs = chain.get_child_optional("ns6:SubCertificates")) {
        for (const auto& certificate : *subs) {
            certificates.push_back(Base64Octets(certificate.second.data()));
        }
    }
    return certificates;
}

std::string DigestFor(const ptree& signed_info, const std::string& id) {
    for (const auto& child : signed_info) {
        // References name their part by a fragment URI: the part with Id "id1" belongs to the URI
        // "#id1".
        if (child.first == "ns4:Reference" && child.second.get<std::string>("<xmlattr>.URI") == "#" + id) {
            return Base64Octets(child.second.get<std::string>("ns4:DigestValue"));
        }
    }
    throw std::runtime_error("no Reference for " + id);
}

}  // namespace

InstallationResponse InstallationResponse::Decode(const Bytes& exi) {
    pnc_common::V2GGrammar grammar;
    // The grammar is initialized before the decoder uses it.
    grammar.initialize();
    const ptree message = pnc_common::ExiDecoder().decode(exi, grammar);
    const ptree& response = Child(message, kResponsePath);
    const ptree& signature = Child(message, kSignaturePath);
    const ptree& signed_info = signature.get_child("ns4:SignedInfo");

    InstallationResponse decoded;
    std::size_t index = 0;
    for (const auto& [name, octets] : pnc_common::SignedParts::encode(message)) {
        // SignedInfo is what the signature itself covers and has no reference, so it is kept apart
        // and does not advance the index.
        if (name == "SignedInfo") {
            decoded.signed_info = octets;
            continue;
        }
        const std::string id = response.get<std::string>(ptree::path_type("ns5:" + name + ".<xmlattr>.ns6:Id", '.'));
        // Fragments keep the order of encoding without gaps; at() throws if there are more parts
        // than places.
        decoded.fragments.at(index++) = {std::string(octets.begin(), octets.end()), DigestFor(signed_info, id)};
    }
    decoded.provisioning_chain = Chain(response.get_child("ns5:SAProvisioningCertificateChain"));
    const std::string signature_value = Base64Octets(signature.get<std::string>("ns4:SignatureValue"));
    decoded.signature_value.assign(signature_value.begin(), signature_value.end());
    decoded.contract_chain = Chain(response.get_child("ns5:ContractSignatureCertChain"));
    decoded.encrypted_private_key = Base64Octets(response.get<std::string>("ns5:ContractSignatureEncryptedPrivateKey"));
    decoded.dh_public_key = Base64Octets(response.get<std::string>("ns5:DHpublickey"));
    decoded.emaid = response.get<std::string>("ns5:eMAID");
    return decoded;
}

}  // namespace pnc::action_test
