// The installation-response data on the peers' decoded messages and on
// mutations of the capture's tree.
#include <gtest/gtest.h>

#include <botan/hash.h>
#include <botan/hex.h>
#include <nlohmann/json.hpp>

#include <boost/property_tree/ptree.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Base64.h"
#include "common/BotanWrapper.h"
#include "exi/ExiDecoder.h"
#include "exi/V2GGrammar.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/DataFile.h"
#include "zorn_manager/CertificateInstallationResData.h"

namespace pnc::pnc_zorn::pnc_certificate_administration {
namespace {

using boost::property_tree::ptree;
using Bytes = std::vector<std::uint8_t>;

// The dots separate property-tree levels, while "ns7:" and the other prefixes belong to the node
// names themselves. Both paths must match the names the decoder gives its nodes, or get_child
// throws.
const char* const kResponse = "ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes";
const char* const kSignedInfo = "ns7:V2G_Message.ns7:Header.ns4:Signature.ns4:SignedInfo";

// Builds a fresh tree on each call, so a test may alter its tree without touching another's. The
// grammar has to be initialised before it is handed to the decoder.
ptree Decode(const std::string& file) {
    pnc_common::V2GGrammar grammar;
    grammar.initialize();
    return pnc_common::ExiDecoder().decode(test::ReadDataFile(file), grammar);
}

// A missing or malformed JSON text ends the test with an exception here, before any comparison is
// made.
nlohmann::json Expected(const std::string& file) {
    const Bytes text = test::ReadDataFile(file);
    return nlohmann::json::parse(text.begin(), text.end());
}

// The false argument selects lower-case digits, the form in which the expected certificate hashes
// are compared. Octet 0xAB comes out as "ab" here but as "AB" from Hex below.
std::string Sha256Hex(const std::string& octets) {
    const auto hash = Botan::HashFunction::create_or_throw("SHA-256");
    return Botan::hex_encode(hash->process(octets), false);
}

// Keeps Botan's default upper-case digits. The comparisons are plain text comparisons, so this
// helper and Sha256Hex cannot be swapped.
std::string Hex(const std::string& octets) {
    return Botan::hex_encode(reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size());
}

std::string FileOctets(const std::string& file) {
    const Bytes bytes = test::ReadDataFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// Gives raw octets back as a string, the type in which the record and the pairs hold binary
// values. Zero octets survive because the string is built from a range, not from a terminated
// literal.
std::string HexOctets(const std::string& hex) {
    const auto bytes = Botan::hex_decode(hex);
    return std::string(bytes.begin(), bytes.end());
}

// What a peer's files say the record and the pairs must hold.
struct PeerValues {
    // The field order matters: EverestValues and RiseValues fill this aggregate by position, and
    // neighbouring fields share a type, so a swapped pair would still compile.
    std::vector<std::string> contract_chain_sha256;
    std::vector<std::string> provisioning_chain_sha256;
    std::string signature_value_hex;
    std::string encrypted_key_hex;
    std::string dh_public_key_hex;
    std::string emaid;
    // Raw octets, as are the fragments, unlike the three fields above whose names end in hex.
    std::string signed_info;
    std::vector<std::string> fragments;  // in body order
};

// Keeps the chain's order, so comparing the resulting vectors also checks the order of the
// certificates. A chain without "certificates" or "sha256" throws from at().
std::vector<std::string> Sha256s(const nlohmann::json& chain) {
    std::vector<std::string> hashes;
    for (const auto& certificate : chain.at("certificates")) {
        hashes.push_back(certificate.at("sha256"));
    }
    return hashes;
}

// Serves both as JSON keys and as parts of file names. The order fixes the index of each expected
// fragment, and the test compares it with the pair at the same index.
const char* const kSignedNames[] = {"ContractSignatureCertChain", "ContractSignatureEncryptedPrivateKey",
                                    "DHpublickey", "eMAID"};

// This peer's SignedInfo and fragments are stored as hex inside the JSON, so they are turned into
// octets before they are compared.
PeerValues EverestValues() {
    const auto json = Expected("exi/everest-capture/expected.json");
    PeerValues values{Sha256s(json.at("contractSignatureCertChain")),
                      Sha256s(json.at("saProvisioningCertificateChain")),
                      json.at("signature").at("signatureValueHex"),
                      json.at("contractSignatureEncryptedPrivateKey").at("hex"),
                      json.at("dhPublicKey").at("hex"),
                      json.at("eMAID").at("text"),
                      HexOctets(json.at("reencodedWithOpenV2G").at("signedInfo").at("hex")),
                      {}};
    for (const char* name : kSignedNames) {
        values.fragments.push_back(HexOctets(json.at("reencodedWithOpenV2G").at("fragments").at(name).at("hex")));
    }
    return values;
}

// Here the SignedInfo and the fragments come from binary files of their own, and the JSON supplies
// the remaining values under other keys than the first peer's.
PeerValues RiseValues() {
    const auto json = Expected("exi/rise-v2g/expected.json");
    const auto& document = json.at("document");
    PeerValues values{Sha256s(document.at("contractSignatureCertChain")),
                      Sha256s(document.at("saProvisioningCertificateChain")),
                      json.at("signedInfo").at("signatureValueHex"),
                      json.at("values").at("contractSignatureEncryptedPrivateKeyHex"),
                      json.at("values").at("dhPublicKeyHex"),
                      json.at("values").at("eMAID"),
                      FileOctets("exi/rise-v2g/signedinfo.exi"),
                      {}};
    for (const char* name : kSignedNames) {
        // For "eMAID" the path becomes exi/rise-v2g/frag-eMAID.exi.
        values.fragments.push_back(FileOctets(std::string("exi/rise-v2g/frag-") + name + ".exi"));
    }
    return values;
}

// GoogleTest creates a new fixture object for each test, so the sink holds no lines from earlier
// tests and counting lines is meaningful.
class CertificateInstallationResDataTest : public ::testing::Test {
protected:
    pnc_common::Base64 base64{std::make_shared<pnc_common::BotanWrapper>()};
    ara::log::CaptureSink log;
};

struct PeerVector {
    const char* name;
    const char* message;
    // A function rather than the values themselves: the files are then read inside the running
    // test, where a read or parse error fails that test instead of disturbing test registration.
    std::function<PeerValues()> values;
};

class PeerVectorDataTest : public CertificateInstallationResDataTest,
                           public ::testing::WithParamInterface<PeerVector> {};

TEST_P(PeerVectorDataTest, RecordAndPairsEqualThePeersValues) {
    const ptree tree = Decode(GetParam().message);
    const PeerValues expected = GetParam().values();
    // The data object keeps looking at this tree after construction, as a later test relies on, so
    // the tree must outlive it.
    const CertificateInstallationResData data(tree, base64);

    const auto& record = data.get_cert_inst_res_data();
    // Stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(record.has_value());
    std::vector<std::string> contract_hashes, provisioning_hashes;
    for (const auto& certificate : record->contract_cert_chain) {
        contract_hashes.push_back(Sha256Hex(certificate));
    }
    for (const auto& certificate : record->sa_prov_cert_chain) {
        provisioning_hashes.push_back(Sha256Hex(certificate));
    }
    EXPECT_EQ(contract_hashes, expected.contract_chain_sha256);
    EXPECT_EQ(provisioning_hashes, expected.provisioning_chain_sha256);
    EXPECT_EQ(Hex(record->signature_value), expected.signature_value_hex);
    EXPECT_EQ(Hex(record->encrypted_private_key), expected.encrypted_key_hex);
    EXPECT_EQ(Hex(record->dh_pub_key), expected.dh_public_key_hex);
    EXPECT_EQ(record->contract_emaid, expected.emaid);
    EXPECT_EQ(record->signed_info_exi, expected.signed_info) << "SignedInfo differs from the peer's bytes";

    // The loop indexes four expected fragments by the pair's position, so it depends on
    // build_fragments_data giving no more than four pairs, in body order.
    const auto pairs = data.build_fragments_data();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].exi_fragment, expected.fragments[i]) << "fragment " << i;
        // Must stop the test on a wrong size: the next check reads exactly 32 octets from the
        // digest's buffer.
        ASSERT_EQ(pairs[i].digest_value.size(), 32u) << "digest " << i;
        // Ties the two halves of a pair together. The digest taken from the message must equal the
        // SHA-256 of the fragment encoded here, which fails if a digest is paired with the wrong
        // element.
        EXPECT_EQ(Sha256Hex(pairs[i].exi_fragment), Botan::hex_encode(
                                                         reinterpret_cast<const std::uint8_t*>(
                                                             pairs[i].digest_value.data()),
                                                         32, false))
            << "pair " << i;
    }
    // The encrypted key is logged at debug level only.
    std::size_t key_lines = 0;
    for (const auto& line : log.Lines()) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test
        // that ignores the key text after the colon.
        if (line.text.rfind("[Zorn_Mngr] b64_contract_signature_enc_private_key: ", 0) == 0) {
            ++key_lines;
            EXPECT_EQ(line.level, ara::log::LogLevel::kDebug);
        }
    }
    // Without this count the level check above would pass even if no such line was logged. One
    // line is expected although both the record and the pairs have been requested by now.
    EXPECT_EQ(key_lines, 1u);
    EXPECT_TRUE(log.Contains("[Zorn_Mngr] emaid: " + expected.emaid));
}

// The last argument turns the vector's name into the test name's suffix, for example
// RecordAndPairsEqualThePeersValues/EverestCapture. GoogleTest requires these names to be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    BothPeers, PeerVectorDataTest,
    ::testing::Values(PeerVector{"EverestCapture", "exi/everest-capture/CertificateInstallationRes.exi", EverestValues},
                      PeerVector{"RiseV2gReferencesOutOfOrder", "exi/rise-v2g/CertificateInstallationRes.exi",
                                 RiseValues}),
    [](const ::testing::TestParamInfo<PeerVector>& info) { return std::string(info.param.name); });

// The References of the capture's SignedInfo, in document order.
std::vector<ptree*> References(ptree& tree) {
    // The pointers lead into the tree itself, so writing through them changes the message. They
    // hold only while the tree and those nodes exist.
    std::vector<ptree*> references;
    for (auto& child : tree.get_child(kSignedInfo)) {
        if (child.first == "ns4:Reference") {
            references.push_back(&child.second);
        }
    }
    return references;
}

ptree& Body(ptree& tree) { return tree.get_child(kResponse); }

// Hands out the Ids in body order to the signed elements, skipping the response code and the
// provisioning chain. A list shorter than the number of signed elements throws from at(), and put
// creates the attribute where it is missing.
void SetIds(ptree& tree, const std::vector<std::string>& ids) {
    std::size_t i = 0;
    for (auto& child : Body(tree)) {
        if (child.first != "ns5:ResponseCode" && child.first != "ns5:SAProvisioningCertificateChain") {
            child.second.put("<xmlattr>.ns6:Id", ids.at(i++));
        }
    }
}

struct Mutation {
    const char* name;
    std::function<void(ptree&)> change;
    // The outcome is all or nothing: either each pair is filled or each is empty.
    bool pairs_formed;
};

class MutationTest : public CertificateInstallationResDataTest, public ::testing::WithParamInterface<Mutation> {};

TEST_P(MutationTest, PairsFormOnlyForFourIdsEachNamedByOneReference) {
    ptree tree = Decode("exi/everest-capture/CertificateInstallationRes.exi");
    // Taken before the change, as the reference for the digest that belongs to each body position.
    const auto digests = CertificateInstallationResData(tree, base64).build_fragments_data();
    GetParam().change(tree);
    // A new object is needed, since results built from the unchanged tree could otherwise be
    // reused.
    const auto pairs = CertificateInstallationResData(tree, base64).build_fragments_data();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (GetParam().pairs_formed) {
            EXPECT_EQ(pairs[i].digest_value, digests[i].digest_value) << "pair " << i << " takes its Id's digest";
            EXPECT_FALSE(pairs[i].exi_fragment.empty());
        } else {
            // One bad Reference or Id empties the pairs of the untouched elements too, so a caller
            // cannot end up checking just part of the message.
            EXPECT_TRUE(pairs[i].exi_fragment.empty() && pairs[i].digest_value.empty()) << "pair " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Capture, MutationTest,
    ::testing::Values(
        Mutation{"SecondAttributeOnAReference",
                 [](ptree& tree) { References(tree)[1]->put("<xmlattr>.Id", "r2"); }, false},
        Mutation{"UriOfNoId", [](ptree& tree) { References(tree)[3]->put("<xmlattr>.URI", "#id5"); }, false},
        Mutation{"TwoReferencesToOneId",
                 [](ptree& tree) { References(tree)[2]->put("<xmlattr>.URI", "#id1"); }, false},
        Mutation{"FifthReferenceWithoutUri",
                 [](ptree& tree) {
                     // Copies a complete Reference and drops its whole attribute block. The four
                     // original References stay intact, so the extra one alone must prevent the
                     // pairs.
                     ptree reference = *References(tree)[0];
                     reference.erase("<xmlattr>");
                     tree.get_child(kSignedInfo).push_back({"ns4:Reference", reference});
                 },
                 false},
        Mutation{"MissingId",
                 [](ptree& tree) { Body(tree).get_child("ns5:eMAID").erase("<xmlattr>"); }, false},
        Mutation{"TwoElementsWithOneId",
                 [](ptree& tree) { SetIds(tree, {"id1", "id2", "id3", "id3"}); }, false},
        Mutation{"OnlyResponseCodeAndProvisioningChain",
                 [](ptree& tree) {
                     // These are the four signed elements. What remains in the body carries
                     // nothing to pair, though SignedInfo still lists its References.
                     for (const char* key : {"ns5:ContractSignatureCertChain",
                                             "ns5:ContractSignatureEncryptedPrivateKey", "ns5:DHpublickey",
                                             "ns5:eMAID"}) {
                         Body(tree).erase(key);
                     }
                 },
                 false},
        Mutation{"UpperCaseIdsReferencedInReverse",
                 [](ptree& tree) {
                     SetIds(tree, {"ID1", "ID2", "ID3", "ID4"});
                     auto references = References(tree);
                     for (std::size_t i = 0; i < references.size(); ++i) {
                         // Reference 0 gets "#ID1" and Reference 3 "#ID4", each keeping its own
                         // digest. After the swaps below they stand in the order 4, 3, 2, 1, yet
                         // pair 0 must still hold the digest of ID1.
                         references[i]->put("<xmlattr>.URI", "#ID" + std::to_string(i + 1));
                     }
                     // Swap the References' order: pairing goes by Id, not by position.
                     std::swap(*references[0], *references[3]);
                     std::swap(*references[1], *references[2]);
                 },
                 true}),
    [](const ::testing::TestParamInfo<Mutation>& info) { return std::string(info.param.name); });

TEST_F(CertificateInstallationResDataTest, AReferenceNamingNoIdIsLogged) {
    ptree tree = Decode("exi/everest-capture/CertificateInstallationRes.exi");
    References(tree)[3]->put("<xmlattr>.URI", "#id5");
    CertificateInstallationResData(tree, base64).build_fragments_data();
    EXPECT_TRUE(log.Contains("[Zorn_Mngr] Invalid reference index for a digest"));
    // Zero rather than three: a single unmatched Reference discards the digests of the others as
    // well.
    EXPECT_TRUE(log.Contains("[Zorn_Mngr] Digests size:0"));
}

TEST_F(CertificateInstallationResDataTest, AChainWithoutSubCertificatesLeavesNoRecordUntilTheTreeHoldsThem) {
    ptree tree = Decode("exi/everest-capture/CertificateInstallationRes.exi");
    // A copy, not a reference, because the node is erased on the next line and put back later.
    const ptree sub_certificates = Body(tree).get_child("ns5:ContractSignatureCertChain.ns6:SubCertificates");
    Body(tree).get_child("ns5:ContractSignatureCertChain").erase("ns6:SubCertificates");
    const CertificateInstallationResData data(tree, base64);

    EXPECT_FALSE(data.get_cert_inst_res_data().has_value());
    // The missing node shows up as a logged property-tree exception and an empty optional; nothing
    // is thrown at the caller. Only part of the line is compared, as the rest depends on the path.
    EXPECT_TRUE(log.ContainsFragment("[Zorn_Mngr] exception: No such node"));

    Body(tree).get_child("ns5:ContractSignatureCertChain").add_child("ns6:SubCertificates", sub_certificates);
    ASSERT_TRUE(data.get_cert_inst_res_data().has_value()) << "a failed build is tried again";
    EXPECT_EQ(data.get_cert_inst_res_data()->contract_cert_chain.size(), 3u);

    // Once a build has succeeded, later changes to the tree no longer show. Code that alters the
    // message needs a new object to see the change.
    Body(tree).put("ns5:eMAID", "changed");
    EXPECT_EQ(data.get_cert_inst_res_data()->contract_emaid, "UKSWI123456789A") << "a built record is kept";
}

TEST_F(CertificateInstallationResDataTest, AnUndecodableDhKeyLeavesTheFieldEmpty) {
    ptree tree = Decode("exi/everest-capture/CertificateInstallationRes.exi");
    // The asterisk lies outside the Base64 alphabet. put replaces the element's text and leaves
    // its attributes in place.
    Body(tree).put("ns5:DHpublickey", "not*base64");
    const CertificateInstallationResData data(tree, base64);
    const auto& record = data.get_cert_inst_res_data();
    ASSERT_TRUE(record.has_value());
    // A present record does not mean that each field was decoded, so a caller has to check for an
    // empty key itself.
    EXPECT_TRUE(record->dh_pub_key.empty());
    EXPECT_EQ(record->encrypted_private_key.size(), 48u);
}

TEST_F(CertificateInstallationResDataTest, TheEmaidIsPassedOnAsTheTreeHoldsIt) {
    ptree tree = Decode("exi/everest-capture/CertificateInstallationRes.exi");
    // Leading blanks, the trailing tab and the hyphens must all survive; trimming or normalising
    // is left to whoever uses the value.
    Body(tree).put("ns5:eMAID", "  DE-ABC-C123ABC56\t");
    const CertificateInstallationResData data(tree, base64);
    const auto& record = data.get_cert_inst_res_data();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->contract_emaid, "  DE-ABC-C123ABC56\t");
}

}  // namespace
}  // namespace pnc::pnc_zorn::pnc_certificate_administration
