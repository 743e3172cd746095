/*
 * Builds a signed CertificateInstallationRes as a property tree and encodes such a tree as EXI.
 * Signed works from the inside out: it completes the body elements, puts a digest of each signed
 * one into SignedInfo, signs the encoding of SignedInfo and then wraps the message around both.
 * Each tree must be complete before it is digested or signed, since a later change would no longer
 * match. Children are added in document order.
 */
#include "tools/pnc-exi/CertificateInstallationRes.h"

#include <botan/base64.h>
#include <botan/hash.h>
#include <botan/hex.h>
#include <botan/pubkey.h>

#include <stdexcept>

#include "exi/ExiEncoder.h"
#include "exi/SharedGrammars.h"
#include "exi/SignedParts.h"

namespace pnc::tools {

namespace {

using boost::property_tree::ptree;

// These identifiers only tell the receiver what was used; the hash in Reference and the signer in
// Signed must be changed together with them.
const char* const kCanonicalExi = "http://www.w3.org/TR/canonical-exi/";
const char* const kEcdsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
const char* const kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";

std::string Base64(const std::vector<std::uint8_t>& octets) { return Botan::base64_encode(octets); }

// An element of the text and, unless it is empty, of the Id.
ptree Element(const std::string& text, const std::string& id) {
    ptree element(text);
    if (!id.empty()) {
        // The dot separates path steps, so this puts ns6:Id under <xmlattr>, the child in which a
        // property tree keeps attributes.
        element.put("<xmlattr>.ns6:Id", id);
    }
    return element;
}

// Puts the first certificate in ns6:Certificate and the others, in order, under
// ns6:SubCertificates. Three certificates give one and two; a single one gives no
// ns6:SubCertificates element at all.
ptree Chain(const std::vector<Botan::X509_Certificate>& chain, const std::string& id) {
    if (chain.empty()) {
        throw std::invalid_argument("a certificate chain without certificates");
    }
    ptree element = Element("", id);
    element.add_child("ns6:Certificate", ptree(Base64(chain.front().BER_encode())));
    if (chain.size() > 1) {
        ptree& subs = element.add_child("ns6:SubCertificates", ptree());
        for (std::size_t i = 1; i < chain.size(); ++i) {
            subs.add_child("ns6:Certificate", ptree(Base64(chain[i].BER_encode())));
        }
    }
    return element;
}

ptree WithAlgorithm(const char* algorithm) {
    ptree element;
    element.put("<xmlattr>.Algorithm", algorithm);
    return element;
}

ptree Reference(const std::string& id, const std::vector<std::uint8_t>& fragment) {
    ptree reference;
    // Points at the element by its Id, "id1" becoming "#id1", so `id` must be the one that Chain
    // or Element wrote into it.
    reference.put("<xmlattr>.URI", "#" + id);
    reference.add_child("ns4:Transforms", ptree()).add_child("ns4:Transform", WithAlgorithm(kCanonicalExi));
    reference.add_child("ns4:DigestMethod", WithAlgorithm(kSha256));
    // The digest is taken over the octets of the EXI fragment, not over any XML text. Its 32
    // octets become 44 Base64 characters.
    reference.add_child("ns4:DigestValue",
                        ptree(Base64(Botan::unlock(Botan::HashFunction::create_or_throw("SHA-256")->process(fragment)))));
    return reference;
}

}  // namespace

ptree CertificateInstallationRes::Signed(const Botan::Private_Key& signer, Botan::RandomNumberGenerator& rng) const {
    ptree response;
    response.add_child("ns5:ResponseCode", ptree("OK"));
    // The empty Id leaves the attribute out; this chain gets no Reference and so is not covered by
    // the signature.
    response.add_child("ns5:SAProvisioningCertificateChain", Chain(provisioning_chain, ""));
    // Each row names its Id twice, once for the Reference and once inside the element, and the two
    // must be equal. Row order sets both the order in the body and the order of the References.
    const struct {
        const char* key;
        const char* id;
        ptree element;
    } signed_elements[] = {
        {"ns5:ContractSignatureCertChain", "id1", Chain(contract_chain, "id1")},
        {"ns5:ContractSignatureEncryptedPrivateKey", "id2", Element(Base64(key.encrypted_key), "id2")},
        {"ns5:DHpublickey", "id3", Element(Base64(key.dh_public_key), "id3")},
        {"ns5:eMAID", "id4", Element(emaid, "id4")},
    };
    ptree signed_info;
    signed_info.add_child("ns4:CanonicalizationMethod", WithAlgorithm(kCanonicalExi));
    signed_info.add_child("ns4:SignatureMethod", WithAlgorithm(kEcdsaSha256));
    for (const auto& element : signed_elements) {
        // The same tree goes into the response and into the digest, so what is sent is what was
        // digested.
        response.add_child(element.key, element.element);
        signed_info.add_child("ns4:Reference",
                              Reference(element.id, pnc_common::SignedParts::encode_fragment(element.key, element.element)));
    }
    // Hashes with SHA-256 and gives r || s, in line with the SignatureMethod named above.
    Botan::PK_Signer ecdsa(signer, rng, "EMSA1(SHA-256)", Botan::IEEE_1363);
    const std::vector<std::uint8_t> signature =
        ecdsa.sign_message(pnc_common::SignedParts::encode_signed_info(signed_info), rng);

    ptree message;
    // add_child returns a reference to the child now inside `message`, so what is added through
    // `v2g` and `header` lands in the message itself.
    ptree& v2g = message.add_child("ns7:V2G_Message", ptree());
    ptree& header = v2g.add_child("ns7:Header", ptree());
    // Upper-case hex, two digits an octet: 8 octets give 16 digits.
    header.add_child("ns8:SessionID", ptree(Botan::hex_encode(session_id, true)));
    ptree& signature_element = header.add_child("ns4:Signature", ptree());
    signature_element.add_child("ns4:SignedInfo", signed_info);
    signature_element.add_child("ns4:SignatureValue", ptree(Base64(signature)));
    // The response is copied in here, so later additions to `response` would not reach the
    // message.
    v2g.add_child("ns7:Body", ptree()).add_child("ns5:CertificateInstallationRes", response);
    return message;
}

std::vector<std::uint8_t> CertificateInstallationRes::Encode(const ptree& message) {
    return pnc_common::ExiEncoder().encode_message(message, pnc_common::SharedGrammars::message());
}

}  // namespace pnc::tools
