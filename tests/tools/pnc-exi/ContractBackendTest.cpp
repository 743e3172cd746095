// The contract backend of pnc-exi response, checked by the vehicle's decoder
// and by the OpenSSL command line as the independent party: the signature over
// SignedInfo, both chains, and the contract key decrypted with the vehicle key.
#include <gtest/gtest.h>

#include <botan/base64.h>
#include <botan/ec_group.h>
#include <botan/hash.h>
#include <botan/system_rng.h>

#include <boost/property_tree/ptree.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "exi/ExiDecoder.h"
#include "exi/SharedGrammars.h"
#include "exi/SignedParts.h"
#include "tests/crypto/ContractKeyVectors.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-exi/ContractKeyEncryption.h"
#include "tools/pnc-exi/PncExiCommand.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::tools {
namespace {

using boost::property_tree::ptree;
using provisioning::PkiRole;
using Bytes = std::vector<std::uint8_t>;

// The prefixes are part of the names in the decoded tree, so these paths match the decoder's
// output literally.
const char* const kResponsePath = "ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes";
const char* const kSignaturePath = "ns7:V2G_Message.ns7:Header.ns4:Signature";

Bytes Base64Octets(const std::string& text) { return Botan::unlock(Botan::base64_decode(text)); }

// Returns a reference into the given tree, which must outlive it. A missing path throws and so
// fails the test.
const ptree& Child(const ptree& tree, const std::string& path) { return tree.get_child(ptree::path_type(path, '.')); }

// Puts the leaf first and the sub certificates after it in document order. Verify and the index
// checks below rely on that order.
std::vector<Botan::X509_Certificate> Chain(const ptree& chain) {
    std::vector<Botan::X509_Certificate> certificates = {
        Botan::X509_Certificate(Base64Octets(chain.get<std::string>("ns6:Certificate")))};
    for (const auto& sub : chain.get_child("ns6:SubCertificates")) {
        certificates.emplace_back(Base64Octets(sub.second.data()));
    }
    return certificates;
}

Bytes Der(const Botan::X509_Certificate& certificate) { return certificate.BER_encode(); }

// What `openssl verify` says of the chain (leaf first) under the root.
std::string Verify(const pnc_common::OpensslCli& openssl, const Botan::X509_Certificate& root,
                   const std::vector<Botan::X509_Certificate>& chain) {
    // The file names are fixed, so each call overwrites the files of the one before.
    openssl.Write("root.pem", root.PEM_encode());
    openssl.Write("leaf.pem", chain.front().PEM_encode());
    std::string subs;
    // Starts at 1 because the leaf is the certificate being verified and is passed in its own
    // file.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        subs += chain[i].PEM_encode();
    }
    openssl.Write("subs.pem", subs);
    // Returns the text and not the exit code, so a caller can tell an expired certificate from an
    // unknown issuer.
    return openssl.Run("verify -CAfile root.pem -untrusted subs.pem leaf.pem").output;
}

// Whether the key OpenSSL decrypts from the response with the vehicle key is the one of its contract certificate.
bool DecryptsToTheContractKey(const pnc_common::OpensslCli& openssl, const Botan::ECDSA_PrivateKey& vehicle,
                              const ptree& response) {
    const Bytes scalar = pnc_common::DecryptContractKey(
        openssl, vehicle,
        {Base64Octets(response.get<std::string>("ns5:DHpublickey")),
         Base64Octets(response.get<std::string>("ns5:ContractSignatureEncryptedPrivateKey"))});
    Botan::System_RNG rng;
    // Rebuilds a key pair from the decrypted number, because the certificate offers just a public
    // key to compare with.
    const Botan::ECDSA_PrivateKey decrypted(rng, Botan::EC_Group("secp256r1"), Botan::BigInt(scalar));
    const std::unique_ptr<Botan::Public_Key> certified(
        Chain(response.get_child("ns5:ContractSignatureCertChain")).front().load_subject_public_key());
    return decrypted.public_key_bits() == certified->public_key_bits();
}

TEST(ContractKeyEncryption, OpensslDecryptsTheContractKeyWithTheVehicleKey) {
    Botan::System_RNG rng;
    const Botan::EC_Group group("secp256r1");
    const Botan::ECDSA_PrivateKey vehicle(rng, group);
    const Botan::ECDSA_PrivateKey contract(rng, group);
    const pnc_common::OpensslCli openssl;
    const EncryptedContractKey first = ContractKeyEncryption::Encrypt(vehicle, contract, rng);
    const EncryptedContractKey second = ContractKeyEncryption::Encrypt(vehicle, contract, rng);
    for (const auto* encrypted : {&first, &second}) {
        // 65 bytes are the marker byte of an uncompressed point and two coordinates of 32 bytes.
        ASSERT_EQ(encrypted->dh_public_key.size(), 65u);
        // 48 bytes are a 16-byte IV followed by the 32-byte private key, encrypted without
        // padding.
        ASSERT_EQ(encrypted->encrypted_key.size(), 48u);
        // The fixed width of 32 keeps leading zeros, so the comparison also holds for a small
        // private value.
        EXPECT_EQ(pnc_common::DecryptContractKey(openssl, vehicle, {encrypted->dh_public_key, encrypted->encrypted_key}),
                  Botan::unlock(Botan::BigInt::encode_1363(contract.private_value(), 32)));
    }
    EXPECT_NE(first.dh_public_key, second.dh_public_key) << "a new ephemeral key each time";
    // The IV is the first 16 bytes of the encrypted key. Both encryptions use the same inputs, so
    // a difference here must come from fresh randomness.
    EXPECT_NE(Bytes(first.encrypted_key.begin(), first.encrypted_key.begin() + 16),
              Bytes(second.encrypted_key.begin(), second.encrypted_key.begin() + 16))
        << "a new IV each time";

    const Botan::ECDSA_PrivateKey p384(rng, Botan::EC_Group("secp384r1"));
    // The vehicle key has to be on the expected curve; one on another curve is refused with an
    // exception before anything is returned.
    EXPECT_THROW(ContractKeyEncryption::Encrypt(p384, contract, rng), std::invalid_argument);
}

// One response of the command and what the independent checks find in it.
struct Form {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::vector<std::string> fault;  // the --break arguments
    // Concerns the signature over SignedInfo alone; the digests of the signed elements are
    // expected to match in every form.
    bool signature_verifies;
    const char* provisioning_chain;  // what openssl verify says under the test PKI's V2G root
    const char* contract_chain;      // ... under its MO root
    bool key_is_the_contracts;       // the key OpenSSL decrypts with the vehicle key is the certificate's
};

// Each fault changes exactly one of the expected columns compared with Valid, so a failing column
// points to the check concerned. The text ': OK' is what openssl prints after the file name.
const Form kForms[] = {
    {"Valid", {}, true, ": OK", ": OK", true},
    {"WrongVehicleKey", {"--break", "wrong-vehicle-key"}, true, ": OK", ": OK", false},
    {"FlippedSignature", {"--break", "flipped-signature"}, false, ": OK", ": OK", true},
    {"ExpiredChain", {"--break", "expired-chain"}, true, ": OK", "certificate has expired", true},
    {"UnknownRoot", {"--break", "unknown-root"}, true, "unable to get local issuer certificate", ": OK", true},
};

class ContractResponseTest : public ::testing::TestWithParam<Form> {
protected:
    // Seeds the vehicle before each test, so the token holds what the response command reads
    // through --token.
    ContractResponseTest() { token.SeedVehicle(0); }

    provisioning::FreshToken token;
    const pnc_common::OpensslCli openssl;
};

TEST_P(ContractResponseTest, TheVehiclesDecoderAndOpensslFindWhatTheFormPromises) {
    const std::string emaid = "DEPNCC987654321";
    const std::string& folder = token.ProvisioningDirectory();
    std::vector<std::string> arguments = {"response", "--pki", folder + "/pki", "--token", folder, "--emaid", emaid};
    // The Valid form has no fault arguments, so the command line stays as it is.
    arguments.insert(arguments.end(), GetParam().fault.begin(), GetParam().fault.end());
    std::ostringstream out;
    std::ostringstream err;
    // A deliberately broken response is still a success for the command: status 0 and no message
    // for every form.
    ASSERT_EQ(PncExiCommand().run(arguments, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    // The string holds binary EXI and may contain zero bytes, so it is converted by its iterators
    // and not as a C string.
    const std::string exi = out.str();

    // pnc-exi decode reads it.
    openssl.Write("res.exi", exi);
    std::ostringstream xml;
    ASSERT_EQ(PncExiCommand().run({"decode", openssl.Path("res.exi")}, xml, err), 0) << err.str();
    EXPECT_NE(xml.str().find("<ns5:eMAID ns6:Id=\"id4\">" + emaid + "</ns5:eMAID>"), std::string::npos) << xml.str();
    EXPECT_NE(xml.str().find("<ns5:ResponseCode>OK</ns5:ResponseCode>"), std::string::npos);

    const ptree message =
        pnc_common::ExiDecoder().decode(Bytes(exi.begin(), exi.end()), pnc_common::SharedGrammars::message());
    const ptree& response = Child(message, kResponsePath);
    const ptree& signature = Child(message, kSignaturePath);

    // Each signed element's fragment, as the vehicle re-encodes it, has the digest its Reference states.
    const auto parts = pnc_common::SignedParts::encode(message);
    // Four signed elements, followed by SignedInfo as the last part.
    ASSERT_EQ(parts.size(), 5u);
    std::vector<std::string> digests;
    for (const auto& child : signature.get_child("ns4:SignedInfo")) {
        if (child.first == "ns4:Reference") {
            digests.push_back(child.second.get<std::string>("ns4:DigestValue"));
        }
    }
    ASSERT_EQ(digests.size(), 4u);
    // Pairs elements and digests by position, so the order of the encoded parts has to follow the
    // order of the Reference elements. The fifth part is left out because the signature covers it
    // directly.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Base64Octets(digests[i]),
                  Botan::unlock(Botan::HashFunction::create_or_throw("SHA-256")->process(parts[i].second)))
            << parts[i].first;
    }

    const auto provisioning = Chain(response.get_child("ns5:SAProvisioningCertificateChain"));
    const auto contract = Chain(response.get_child("ns5:ContractSignatureCertChain"));
    // A leaf and two sub CAs; the root is not sent, which is why Verify takes it from the test
    // PKI.
    ASSERT_EQ(provisioning.size(), 3u);
    ASSERT_EQ(contract.size(), 3u);
    // The signer is the leaf of the provisioning chain, not the contract certificate, and the
    // signed bytes are the re-encoded SignedInfo.
    EXPECT_EQ(openssl.VerifiesMessage(Der(provisioning[0]), parts.back().second,
                                      Base64Octets(signature.get<std::string>("ns4:SignatureValue"))),
              GetParam().signature_verifies);
    EXPECT_NE(Verify(openssl, token.Pki().Certificate(PkiRole::V2gRootCa), provisioning)
                  .find(GetParam().provisioning_chain),
              std::string::npos);
    EXPECT_NE(Verify(openssl, token.Pki().Certificate(PkiRole::MoRootCa), contract).find(GetParam().contract_chain),
              std::string::npos);
    // The sub certificates run from the leaf upwards: the issuing sub CA 2 comes before sub CA 1.
    EXPECT_EQ(Der(contract[1]), Der(token.Pki().Certificate(PkiRole::MoSubCa2)));
    EXPECT_EQ(Der(contract[2]), Der(token.Pki().Certificate(PkiRole::MoSubCa1)));
    EXPECT_EQ(contract[0].subject_info("X520.CommonName"), std::vector<std::string>{emaid});
    EXPECT_EQ(response.get<std::string>("ns5:eMAID"), emaid);

    // Uses the vehicle key of the test PKI for every form, so a response encrypted for another key
    // yields a different contract key.
    EXPECT_EQ(DecryptsToTheContractKey(openssl, token.Pki().Key(PkiRole::Vehicle), response),
              GetParam().key_is_the_contracts);
}

// Runs once and without a form, so it must not call GetParam().
TEST_F(ContractResponseTest, AVehicleCertificateFileServesAsWellAsTheToken) {
    openssl.Write("vehicle.der", Der(token.Pki().Certificate(PkiRole::Vehicle)));
    // Ends with the option name, so each case below completes the command by appending a path.
    const std::vector<std::string> arguments = {"response", "--pki", token.ProvisioningDirectory() + "/pki",
                                                "--vehicle-cert"};
    std::ostringstream out;
    std::ostringstream err;
    auto with_file = arguments;
    with_file.push_back(openssl.Path("vehicle.der"));
    ASSERT_EQ(PncExiCommand().run(with_file, out, err), 0) << err.str();
    const std::string exi = out.str();
    const ptree message =
        pnc_common::ExiDecoder().decode(Bytes(exi.begin(), exi.end()), pnc_common::SharedGrammars::message());
    const ptree& response = Child(message, kResponsePath);
    // Without --emaid the response carries the default identifier of the test PKI.
    EXPECT_EQ(response.get<std::string>("ns5:eMAID"), provisioning::TestPki::kContractEmaid);
    EXPECT_TRUE(DecryptsToTheContractKey(openssl, token.Pki().Key(PkiRole::Vehicle), response));

    std::ostringstream none;
    std::ostringstream missing;
    auto with_missing_file = arguments;
    with_missing_file.push_back(openssl.Path("missing.der"));
    EXPECT_EQ(PncExiCommand().run(with_missing_file, none, missing), 1);
    // A failed response writes nothing to standard output, so no partial message can be taken for
    // a result.
    EXPECT_EQ(none.str(), "");
    // Checks the beginning alone, because the reason after the last colon is not fixed by this
    // test.
    EXPECT_EQ(missing.str().rfind("pnc-exi: response: cannot read the vehicle certificate " +
                                      openssl.Path("missing.der") + ": ",
                                  0),
              0u)
        << missing.str();
}

// Names each instance after its form, so a failure reads as ExpiredChain and not as an index.
INSTANTIATE_TEST_SUITE_P(Forms, ContractResponseTest, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pnc::tools
