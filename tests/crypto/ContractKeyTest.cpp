#include <gtest/gtest.h>

#include <botan/bigint.h>
#include <botan/data_src.h>
#include <botan/hex.h>
#include <botan/pkcs8.h>
#include <botan/system_rng.h>
#include <botan/x509_key.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/log/CaptureSink.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/ObjectFinder.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/FreshToken.h"
#include "tools/pnc-provision/TokenSession.h"

namespace pnc::pnc_common {
namespace {

using provisioning::FreshToken;
using provisioning::PkiRole;
using Bytes = std::vector<std::uint8_t>;

const std::string kEverest = std::string(PNC_TEST_DATA) + "/crypto/everest-capture/";

// "Key = value" lines of a vector file; "#" lines are comments.
std::map<std::string, std::string> ReadVector(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto separator = line.find(" = ");
        if (!line.empty() && line[0] != '#' && separator != std::string::npos) {
            values[line.substr(0, separator)] = line.substr(separator + 3);
        }
    }
    return values;
}

Bytes Hex(const std::string& text) { return Botan::hex_decode(text); }

class ContractKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        token.SeedVehicle(0);
        ASSERT_TRUE(wrapper.Connect_tee());
    }
    void TearDown() override { wrapper.Disconnect_tee(); }

    struct Encrypted {
        Bytes peer_point;     // the ephemeral public key, uncompressed
        Bytes encrypted_key;  // IV || AES-128-CBC ciphertext of the scalar
    };

    // The backend's side, done by the OpenSSL command line: a fresh ephemeral
    // key, ECDH with the vehicle's public key, the concatenation KDF (SSKDF,
    // SHA-256, info 01 55 56) and AES-128-CBC without padding.
    Encrypted EncryptForVehicle(const Botan::ECDSA_PrivateKey& contract_key) {
        const auto vehicle_key = token.Pki().Certificate(PkiRole::Vehicle).load_subject_public_key();
        openssl.Write("vehicle.pem", Botan::X509::PEM_encode(*vehicle_key));
        openssl.Write("scalar.bin", Botan::unlock(Botan::BigInt::encode_1363(contract_key.private_value(), 32)));
        EXPECT_EQ(openssl.Run("ecparam -name prime256v1 -genkey -noout -out ephemeral.pem").exit_code, 0);
        EXPECT_EQ(openssl.Run("pkeyutl -derive -inkey ephemeral.pem -peerkey vehicle.pem -out z.bin").exit_code, 0);
        const auto kdf = openssl.Run("kdf -keylen 16 -kdfopt digest:SHA256 -kdfopt hexkey:" +
                                     Botan::hex_encode(openssl.Read("z.bin")) + " -kdfopt hexinfo:015556 SSKDF");
        EXPECT_EQ(kdf.exit_code, 0) << kdf.output;
        std::string aes_key;
        for (char c : kdf.output) {
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                aes_key.push_back(c);
            }
        }
        Botan::System_RNG rng;
        const Bytes iv = Botan::unlock(rng.random_vec(16));
        const auto encryption = openssl.Run("enc -aes-128-cbc -nopad -K " + aes_key + " -iv " + Botan::hex_encode(iv) +
                                            " -in scalar.bin -out ciphertext.bin");
        EXPECT_EQ(encryption.exit_code, 0) << encryption.output;
        EXPECT_EQ(openssl.Run("pkey -in ephemeral.pem -pubout -outform DER -out ephemeral.der").exit_code, 0);
        const Bytes spki = openssl.Read("ephemeral.der");
        Encrypted result;
        result.peer_point.assign(spki.end() - 65, spki.end());
        result.encrypted_key = iv;
        const Bytes ciphertext = openssl.Read("ciphertext.bin");
        result.encrypted_key.insert(result.encrypted_key.end(), ciphertext.begin(), ciphertext.end());
        return result;
    }

    // Secret key objects the application sees (session objects included).
    std::vector<bool> SecretKeysSensitive() {
        const std::string pin = token.Pin();
        provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        Botan::PKCS11::AttributeContainer search(Botan::PKCS11::ObjectClass::SecretKey);
        Botan::PKCS11::ObjectFinder finder(session.Get(), search);
        std::vector<bool> sensitive;
        for (const auto handle : finder.find()) {
            const Botan::PKCS11::Object key(session.Get(), handle);
            sensitive.push_back(key.get_attribute_value(CKA_SENSITIVE).at(0) == CK_TRUE &&
                                key.get_attribute_value(CKA_EXTRACTABLE).at(0) == CK_FALSE);
        }
        return sensitive;
    }

    FreshToken token;
    OpensslCli openssl;
    ara::log::CaptureSink capture;
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
};

TEST_F(ContractKeyTest, AKeyEncryptedByOpensslUnwrapsIntoTheToken) {
    const Encrypted encrypted = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    unsigned long handle = 0;
    ASSERT_TRUE(wrapper.DeriveSessionDiffieHellmanKey("5_80", encrypted.peer_point, handle));
    EXPECT_EQ(SecretKeysSensitive(), std::vector<bool>{true}) << "only the AES key, sensitive; the secret is gone";
    ASSERT_TRUE(wrapper.UnwrapAsymetricPrivateKey(encrypted.encrypted_key, "5_60", handle));
    EXPECT_TRUE(SecretKeysSensitive().empty()) << "the AES key is destroyed after use";
    EXPECT_TRUE(wrapper.VerifyPublicContractKey(token.Pki().Certificate(PkiRole::Contract), "5_60"));
    EXPECT_FALSE(wrapper.UnwrapAsymetricPrivateKey(encrypted.encrypted_key, "5_61", handle)) << "a used key is gone";
    EXPECT_TRUE(capture.ContainsFragment("DeriveSessionDiffieHellmanKey: secret_hndl = "));
}

TEST_F(ContractKeyTest, AWrongEphemeralKeyGivesAKeyThatDoesNotMatch) {
    const Encrypted encrypted = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    const Encrypted other = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    unsigned long handle = 0;
    ASSERT_TRUE(wrapper.DeriveSessionDiffieHellmanKey("5_80", other.peer_point, handle));
    ASSERT_TRUE(wrapper.UnwrapAsymetricPrivateKey(encrypted.encrypted_key, "5_60", handle));
    EXPECT_FALSE(wrapper.VerifyPublicContractKey(token.Pki().Certificate(PkiRole::Contract), "5_60"));
}

TEST_F(ContractKeyTest, BadPeerKeysAreRefusedBeforeTheToken) {
    const Encrypted encrypted = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    Bytes off_curve = encrypted.peer_point;
    off_curve.back() ^= 0x01;
    Bytes compressed(encrypted.peer_point.begin(), encrypted.peer_point.begin() + 33);
    compressed[0] = 0x02 | (encrypted.peer_point.back() & 1);
    struct Case {
        const char* name;
        std::string label;
        Bytes peer;
    };
    const Case cases[] = {
        {"off the curve", "5_80", off_curve},
        {"compressed", "5_80", compressed},
        {"64 octets without the prefix", "5_80", Bytes(encrypted.peer_point.begin() + 1, encrypted.peer_point.end())},
        {"empty", "5_80", {}},
        {"empty label", "", encrypted.peer_point},
    };
    for (const auto& c : cases) {
        unsigned long handle = 4711;
        EXPECT_FALSE(wrapper.DeriveSessionDiffieHellmanKey(c.label, c.peer, handle)) << c.name;
        EXPECT_EQ(handle, 4711u) << c.name;
    }
    EXPECT_TRUE(SecretKeysSensitive().empty()) << "nothing derived";
    unsigned long handle = 0;
    EXPECT_FALSE(wrapper.DeriveSessionDiffieHellmanKey("5_81", encrypted.peer_point, handle)) << "no such key";
}

TEST_F(ContractKeyTest, EncryptedKeysOfAnyOtherLengthAreRefusedBeforeTheToken) {
    const Encrypted encrypted = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    unsigned long handle = 0;
    ASSERT_TRUE(wrapper.DeriveSessionDiffieHellmanKey("5_80", encrypted.peer_point, handle));
    for (std::size_t length : {0, 15, 16, 31, 47, 49, 64}) {
        Bytes wrong(encrypted.encrypted_key.begin(),
                    encrypted.encrypted_key.begin() + std::min(length, encrypted.encrypted_key.size()));
        wrong.resize(length, 0x5A);
        EXPECT_FALSE(wrapper.UnwrapAsymetricPrivateKey(wrong, "5_60", handle)) << length;
    }
    EXPECT_FALSE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("5_60"));
    // The refused calls never reached the token: the derived key is still there.
    ASSERT_TRUE(wrapper.UnwrapAsymetricPrivateKey(encrypted.encrypted_key, "5_60", handle));
    EXPECT_TRUE(wrapper.VerifyPublicContractKey(token.Pki().Certificate(PkiRole::Contract), "5_60"));
}

TEST_F(ContractKeyTest, AHandleThatIsNoDerivedKeyIsNeitherUsedNorDestroyed) {
    token.SeedContract(1);
    const std::string pin = token.Pin();
    unsigned long contract_key = 0;
    {
        provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        Botan::PKCS11::AttributeContainer search(Botan::PKCS11::ObjectClass::PrivateKey);
        search.add_label("5_61");
        Botan::PKCS11::ObjectFinder finder(session.Get(), search);
        contract_key = finder.find(1).at(0);
    }
    const Encrypted encrypted = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    EXPECT_FALSE(wrapper.UnwrapAsymetricPrivateKey(encrypted.encrypted_key, "5_60", contract_key));
    EXPECT_TRUE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("5_61"));
}

// Interop: a contract key that a peer implementation encrypted for its OEM
// provisioning key, captured off the wire.
TEST_F(ContractKeyTest, TheEverestCaptureUnwrapsToTheKeyOfItsContractCertificate) {
    const auto vector = ReadVector(kEverest + "vector.txt");
    ASSERT_EQ(openssl.Run("pkey -in '" + kEverest + "OEM_LEAF.key' -passin pass:" + vector.at("OemKeyPassword") +
                          " -out oem.pem")
                  .exit_code,
              0);
    const auto oem_octets = openssl.Read("oem.pem");
    Botan::DataSource_Memory oem_source(oem_octets);
    const auto loaded = Botan::PKCS8::load_key(oem_source);
    const auto* oem_key = dynamic_cast<const Botan::ECDSA_PrivateKey*>(loaded.get());
    ASSERT_NE(oem_key, nullptr);
    ASSERT_EQ(Botan::X509_Certificate(kEverest + "OEM_LEAF.der").subject_public_key_bitstring(),
              oem_key->public_key_bits());
    ASSERT_TRUE(wrapper.RemovePrivateKeyFromStore("5_80"));
    token.AddPrivateKey("5_80", *oem_key);

    const Botan::X509_Certificate contract(kEverest + "CONTRACT.der");
    ASSERT_EQ(contract.subject_public_key_bitstring(), Hex(vector.at("ContractPublicKey")));
    unsigned long handle = 0;
    ASSERT_TRUE(wrapper.DeriveSessionDiffieHellmanKey("5_80", Hex(vector.at("DHpublickey")), handle));
    ASSERT_TRUE(wrapper.UnwrapAsymetricPrivateKey(Hex(vector.at("EncryptedPrivateKey")), "5_60", handle));
    EXPECT_TRUE(wrapper.VerifyPublicContractKey(contract, "5_60"));
}

}  // namespace
}  // namespace pnc::pnc_common
