/*
 * Decodes recorded CertificateInstallationRes messages of two peers into property trees and checks
 * the trees against expected JSON values. It then encodes the trees again, as single fragments, as
 * SignedInfo and as whole messages, and compares the bytes with the peers' own. A further check
 * needs no expected file: the SHA-256 of each signed element's fragment must equal the digest that
 * the message itself states for that element's Id. Binary content is base64 in the tree and is
 * compared as hexadecimal text.
 */
#include <botan/base64.h>
#include <botan/hash.h>
#include <botan/hex.h>
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "exi/BitReader.h"
#include "tests/exi/CodecFixture.h"
#include "tests/exi/TestFiles.h"

namespace pnc::pnc_common {
namespace {

using boost::property_tree::ptree;
using nlohmann::json;

// Names without a prefix, because they also serve as JSON keys and as parts of vector file names;
// the tests add "ns5:" for the tree. A new entry therefore needs matching expected data for both
// peers.
const std::vector<std::string> kSignedElements = {"ContractSignatureCertChain", "ContractSignatureEncryptedPrivateKey",
                                                  "DHpublickey", "eMAID"};

// Botan returns a vector with its own allocator, which is a different type from the plain byte
// vector used elsewhere, hence the copy. create_or_throw fails with an exception where plain
// create would return a null pointer.
std::vector<std::uint8_t> sha256(const std::vector<std::uint8_t>& bytes) {
    const Botan::secure_vector<std::uint8_t> digest = Botan::HashFunction::create_or_throw("SHA-256")->process(bytes);
    return std::vector<std::uint8_t>(digest.begin(), digest.end());
}

// Base64 text of the tree as upper-case hexadecimal.
std::string base64_hex(const std::string& text) {
    // Invalid base64 throws, so a damaged tree value fails the test instead of yielding a
    // shortened result.
    const Botan::secure_vector<std::uint8_t> raw = Botan::base64_decode(text);
    return Botan::hex_encode(raw.data(), raw.size(), true);
}

// A missing attribute becomes the text "null", matching json_text_or_null, so that absent on both
// sides compares equal. The name becomes part of a dotted tree path and so must not contain a dot.
std::string attribute_or_null(const ptree& element, const std::string& name) {
    const auto value = element.get_optional<std::string>("<xmlattr>." + name);
    return value ? *value : "null";
}

std::string json_text_or_null(const json& value) { return value.is_null() ? "null" : value.get<std::string>(); }

// Compares the leaf first and then the sub-certificates in document order, so the expected list
// must have the same order. A chain without SubCertificates counts as having none.
void expect_chain(const ptree& chain, const json& expected) {
    EXPECT_EQ(attribute_or_null(chain, "ns6:Id"), json_text_or_null(expected["idAttribute"]));
    // The list holds pointers into the caller's tree and copies nothing; get_child throws if there
    // is no leaf certificate.
    std::vector<const ptree*> certificates = {&chain.get_child("ns6:Certificate")};
    std::size_t subs = 0;
    if (const auto sub_certificates = chain.get_child_optional("ns6:SubCertificates")) {
        for (const auto& certificate : *sub_certificates) {
            certificates.push_back(&certificate.second);
            ++subs;
        }
    }
    EXPECT_EQ(subs, expected["subCertificateCount"].get<std::size_t>());
    // Stops before the expected list would be read out of range. An ASSERT leaves only this
    // function, so the calling test goes on with its later checks.
    ASSERT_EQ(certificates.size(), expected["certificates"].size());
    for (std::size_t i = 0; i < certificates.size(); ++i) {
        const Botan::secure_vector<std::uint8_t> der = Botan::base64_decode(certificates[i]->data());
        const json& want = expected["certificates"][i];
        EXPECT_EQ(der.size(), want["derLength"].get<std::size_t>()) << want["position"];
        // The false asks for lower-case digits, unlike base64_hex, as the comparison is by text
        // and case counts.
        EXPECT_EQ(Botan::hex_encode(sha256(std::vector<std::uint8_t>(der.begin(), der.end())), false),
                  want["sha256"].get<std::string>())
            << want["position"];
    }
}

// The DigestValue of the Reference that names `id`, as hexadecimal.
std::string digest_for(const ptree& message, const std::string& id) {
    // The references are siblings with the same key, and a lookup by path would reach only the
    // first, so all children are walked. For the id "id1" the URI must be "#id1".
    for (const auto& child : message.get_child(test::kSignedInfoPath)) {
        if (child.first == "ns4:Reference" && child.second.get<std::string>("<xmlattr>.URI") == "#" + id) {
            return base64_hex(child.second.get<std::string>("ns4:DigestValue"));
        }
    }
    // This text can never equal a hexadecimal digest, so a missing reference fails the comparison
    // and the message names the id.
    return "no reference for " + id;
}

// Ties the encoder to the signature data in the message: one wrong bit in a fragment changes its
// hash completely. The element's own Id selects the reference, so the order of the references does
// not matter.
void expect_fragments_match_their_digests(const ptree& message) {
    const ptree& response = message.get_child(test::kResponsePath);
    for (const std::string& name : kSignedElements) {
        const ptree& element = response.get_child("ns5:" + name);
        const std::vector<std::uint8_t> fragment = test::encode_fragment("ns5:" + name, element);
        EXPECT_EQ(test::to_hex(sha256(fragment)), digest_for(message, element.get<std::string>("<xmlattr>.ns6:Id")))
            << name;
    }
}

TEST(EverestCapture, DecodesToTheExpectedValues) {
    const json expected = test::read_expected("everest-capture/expected.json");
    const ptree message = test::decode_message(test::read_vector("everest-capture/CertificateInstallationRes.exi"));
    const ptree& header = message.get_child("ns7:V2G_Message.ns7:Header");
    EXPECT_EQ(header.get<std::string>("ns8:SessionID"), expected["header"]["sessionIdHex"].get<std::string>());
    // An optional element that was not sent must be absent from the tree, not present and empty.
    EXPECT_FALSE(header.get_child_optional("ns8:Notification"));

    const ptree& response = message.get_child(test::kResponsePath);
    EXPECT_EQ(response.get<std::string>("ns5:ResponseCode"), expected["responseCode"].get<std::string>());
    expect_chain(response.get_child("ns5:SAProvisioningCertificateChain"), expected["saProvisioningCertificateChain"]);
    expect_chain(response.get_child("ns5:ContractSignatureCertChain"), expected["contractSignatureCertChain"]);
    const ptree& key = response.get_child("ns5:ContractSignatureEncryptedPrivateKey");
    // Compared directly with the JSON value, so a JSON null would not match the text "null" here;
    // the expected file has to hold a real Id.
    EXPECT_EQ(attribute_or_null(key, "ns6:Id"), expected["contractSignatureEncryptedPrivateKey"]["idAttribute"]);
    EXPECT_EQ(base64_hex(key.data()), expected["contractSignatureEncryptedPrivateKey"]["hex"]);
    const ptree& dh = response.get_child("ns5:DHpublickey");
    EXPECT_EQ(attribute_or_null(dh, "ns6:Id"), expected["dhPublicKey"]["idAttribute"]);
    EXPECT_EQ(base64_hex(dh.data()), expected["dhPublicKey"]["hex"]);
    const ptree& emaid = response.get_child("ns5:eMAID");
    EXPECT_EQ(attribute_or_null(emaid, "ns6:Id"), expected["eMAID"]["idAttribute"]);
    // The eMAID is character data and not binary, so it is compared without base64 decoding.
    EXPECT_EQ(emaid.data(), expected["eMAID"]["text"]);

    const json& signature = expected["signature"];
    const ptree& signature_node = header.get_child("ns4:Signature");
    // With no attribute decoded, the attribute node itself must be missing, here and on
    // SignedInfo.
    EXPECT_FALSE(signature_node.get_child_optional("<xmlattr>"));
    const ptree& signed_info = signature_node.get_child("ns4:SignedInfo");
    EXPECT_FALSE(signed_info.get_child_optional("<xmlattr>"));
    EXPECT_EQ(signed_info.get<std::string>("ns4:CanonicalizationMethod.<xmlattr>.Algorithm"),
              signature["canonicalizationMethod"]);
    EXPECT_EQ(signed_info.get<std::string>("ns4:SignatureMethod.<xmlattr>.Algorithm"), signature["signatureMethod"]);
    std::size_t reference_index = 0;
    for (const auto& child : signed_info) {
        // CanonicalizationMethod and SignatureMethod are siblings of the references and do not
        // advance the index.
        if (child.first != "ns4:Reference") {
            continue;
        }
        // Catches surplus references before the JSON array is indexed, since reading a constant
        // array past its end is undefined. The count check after the loop catches missing ones.
        ASSERT_LT(reference_index, signature["references"].size());
        const json& want = signature["references"][reference_index++];
        const ptree& reference = child.second;
        EXPECT_EQ(reference.get<std::string>("<xmlattr>.URI"), want["uri"]);
        EXPECT_EQ(reference.get<std::string>("ns4:Transforms.ns4:Transform.<xmlattr>.Algorithm"), want["transform"]);
        EXPECT_EQ(reference.get<std::string>("ns4:DigestMethod.<xmlattr>.Algorithm"), want["digestMethod"]);
        EXPECT_EQ(base64_hex(reference.get<std::string>("ns4:DigestValue")), want["digestValueHex"]);
    }
    EXPECT_EQ(reference_index, signature["references"].size());
    EXPECT_EQ(base64_hex(signature_node.get<std::string>("ns4:SignatureValue")), signature["signatureValueHex"]);
}

TEST(EverestCapture, FragmentsAndSignedInfoReencodeByteForByte) {
    const json expected = test::read_expected("everest-capture/expected.json")["reencodedWithOpenV2G"];
    const ptree message = test::decode_message(test::read_vector("everest-capture/CertificateInstallationRes.exi"));
    const ptree& response = message.get_child(test::kResponsePath);
    // Encodes each element on its own with the fragment grammar, where eMAID, for example, has the
    // code 236.
    for (const std::string& name : kSignedElements) {
        const std::vector<std::uint8_t> fragment =
            test::encode_fragment("ns5:" + name, response.get_child("ns5:" + name));
        EXPECT_EQ(test::to_hex(fragment), expected["fragments"][name]["hex"].get<std::string>()) << name;
    }
    // The signature is made over the encoded SignedInfo, so equal values are not enough; the bytes
    // must be identical for it to verify.
    EXPECT_EQ(test::to_hex(test::encode_signed_info(message.get_child(test::kSignedInfoPath))),
              expected["signedInfo"]["hex"].get<std::string>());
    expect_fragments_match_their_digests(message);
}

TEST(EverestCapture, EmaidFragmentIsAnAmbiguousElementFragment) {
    const ptree message = test::decode_message(test::read_vector("everest-capture/CertificateInstallationRes.exi"));
    const std::vector<std::uint8_t> fragment =
        test::encode_fragment("ns5:eMAID", message.get_child(test::kResponsePath).get_child("ns5:eMAID"));
    // Reads the fragment by hand in stream order. After the two 8-bit values comes a 9-bit code,
    // so the strings that follow do not start on byte boundaries.
    BitReader reader(fragment);
    EXPECT_EQ(reader.read_bits(8), 0x80u);
    EXPECT_EQ(reader.read_bits(8), 236u);  // eMAID
    EXPECT_EQ(reader.read_bits(9), 4u);    // AT(ns6:Id): fifth of 11 attribute slots, 257 productions
    // A literal string stores its length plus 2: 5 stands for the three characters of "id4", and
    // 17 further down for the fifteen of the eMAID.
    EXPECT_EQ(reader.read_bits(8), 5u);
    EXPECT_EQ(reader.read_bytes(3, true), "id4");
    EXPECT_EQ(reader.read_bits(9), 256u);  // CH behind every attribute and child slot and EE
    EXPECT_EQ(reader.read_bits(8), 17u);
    EXPECT_EQ(reader.read_bytes(15, true), "UKSWI123456789A");
    EXPECT_EQ(reader.read_bits(8), 244u);  // EE among 244 child slots, EE, CH
    EXPECT_EQ(reader.read_bits(8), 244u);  // end of document
}

TEST(RiseV2gVectors, DecodesToThePeersValues) {
    const json expected = test::read_expected("rise-v2g/expected.json");
    const ptree message = test::decode_message(test::read_vector("rise-v2g/CertificateInstallationRes.exi"));
    const json& values = expected["values"];
    EXPECT_EQ(message.get<std::string>("ns7:V2G_Message.ns7:Header.ns8:SessionID"), values["sessionIdHex"]);
    const ptree& response = message.get_child(test::kResponsePath);
    EXPECT_EQ(response.get<std::string>("ns5:ResponseCode"), values["responseCode"]);
    EXPECT_EQ(response.get<std::string>("ns5:eMAID"), values["eMAID"]);
    EXPECT_EQ(base64_hex(response.get<std::string>("ns5:ContractSignatureEncryptedPrivateKey")),
              values["contractSignatureEncryptedPrivateKeyHex"]);
    EXPECT_EQ(base64_hex(response.get<std::string>("ns5:DHpublickey")), values["dhPublicKeyHex"]);
    // All four Ids must survive decoding, since the references find their elements through them.
    for (const std::string& name : kSignedElements) {
        EXPECT_EQ(response.get<std::string>("ns5:" + name + ".<xmlattr>.ns6:Id"), values["idAttributes"][name]);
    }
    expect_chain(response.get_child("ns5:SAProvisioningCertificateChain"),
                 expected["document"]["saProvisioningCertificateChain"]);
    expect_chain(response.get_child("ns5:ContractSignatureCertChain"),
                 expected["document"]["contractSignatureCertChain"]);
    // The references do not follow the order of the elements. The tree must keep the order
    // received, because SignedInfo is encoded again from it.
    std::vector<std::string> uris;
    for (const auto& child : message.get_child(test::kSignedInfoPath)) {
        if (child.first == "ns4:Reference") {
            uris.push_back(child.second.get<std::string>("<xmlattr>.URI"));
        }
    }
    EXPECT_EQ(uris, (std::vector<std::string>{"#id2", "#id1", "#id4", "#id3"}));
}

TEST(RiseV2gVectors, FragmentsAndSignedInfoMatchThePeersEncodings) {
    const ptree message = test::decode_message(test::read_vector("rise-v2g/CertificateInstallationRes.exi"));
    const ptree& response = message.get_child(test::kResponsePath);
    for (const std::string& name : kSignedElements) {
        // Each fragment has its own recorded file, so a mismatch points to a single element.
        EXPECT_EQ(test::encode_fragment("ns5:" + name, response.get_child("ns5:" + name)),
                  test::read_vector("rise-v2g/frag-" + name + ".exi"))
            << name;
    }
    EXPECT_EQ(test::encode_signed_info(message.get_child(test::kSignedInfoPath)),
              test::read_vector("rise-v2g/signedinfo.exi"));
    expect_fragments_match_their_digests(message);
}

// Both peers' messages come back byte for byte from their decoded trees: the
// encoder writes a whole message exactly as the peers' codecs did.
TEST(PeerMessages, WholeMessagesReencodeByteForByte) {
    // Anything the decoder dropped or altered would change the bytes here. A matching mistake in
    // decoder and encoder could cancel out, which is why the value tests above are needed as well.
    for (const char* file : {"everest-capture/CertificateInstallationRes.exi", "rise-v2g/CertificateInstallationRes.exi"}) {
        const std::vector<std::uint8_t> stream = test::read_vector(file);
        EXPECT_EQ(test::to_hex(test::encode_message(test::decode_message(stream))), test::to_hex(stream)) << file;
    }
}

}  // namespace
}  // namespace pnc::pnc_common
