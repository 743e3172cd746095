/*
 * Tests how a contract key that was encrypted for the vehicle gets into the token. The peer's side
 * is played by EncryptContractKey, which yields an ephemeral public point and the encrypted key.
 * The wrapper first derives an AES key from that point and the vehicle key at 5_80, then unwraps
 * the contract key with it under a new label, and finally compares the stored key with a
 * certificate. The handle from the first step is good for a single unwrap. A second session on the
 * same token shows which secret keys are left over.
 */
#include <gtest/gtest.h>

#include <botan/hex.h>

#include <string>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/log/CaptureSink.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/ObjectFinder.h"
#include "tests/crypto/ContractKeyVectors.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/FreshToken.h"
#include "tools/pnc-provision/TokenSession.h"

namespace pnc::pnc_common {
namespace {

using provisioning::FreshToken;
using provisioning::PkiRole;
using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const std::string& text) { return Botan::hex_decode(text); }

class ContractKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Puts the vehicle key at 5_80 before the wrapper connects; the derivations below depend
        // on it.
        token.SeedVehicle(0);
        ASSERT_TRUE(wrapper.Connect_tee());
    }
    void TearDown() override { wrapper.Disconnect_tee(); }

    // Encrypts to the public key in the vehicle's certificate, so only the private key at 5_80 can
    // lead back to the same AES key.
    EncryptedContractKey EncryptForVehicle(const Botan::ECDSA_PrivateKey& contract_key) {
        return EncryptContractKey(openssl, *token.Pki().Certificate(PkiRole::Vehicle).load_subject_public_key(),
                                  contract_key);
    }

    // Secret key objects the application sees (session objects included).
    std::vector<bool> SecretKeysSensitive() {
        // Uses a session of its own: PKCS#11 shows session objects to all sessions of an
        // application, so keys derived by the wrapper are found here too.
        const std::string pin = token.Pin();
        provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        Botan::PKCS11::AttributeContainer search(Botan::PKCS11::ObjectClass::SecretKey);
        Botan::PKCS11::ObjectFinder finder(session.Get(), search);
        std::vector<bool> sensitive;
        for (const auto handle : finder.find()) {
            const Botan::PKCS11::Object key(session.Get(), handle);
            // True only for a key that is both sensitive and not extractable. The vector has one
            // entry per key, so {true} means exactly one key, and protected.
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
    const EncryptedContractKey encrypted = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    unsigned long handle = 0;
    ASSERT_TRUE(wrapper.DeriveSessionDiffieHellmanKey("5_80", encrypted.peer_point, handle));
    EXPECT_EQ(SecretKeysSensitive(), std::vector<bool>{true}) << "only the AES key, sensitive; the secret is gone";
    ASSERT_TRUE(wrapper.UnwrapAsymetricPrivateKey(encrypted.encrypted_key, "5_60", handle));
    EXPECT_TRUE(SecretKeysSensitive().empty()) << "the AES key is destroyed after use";
    EXPECT_TRUE(wrapper.VerifyPublicContractKey(token.Pki().Certificate(PkiRole::Contract), "5_60"));
    EXPECT_FALSE(wrapper.UnwrapAsymetricPrivateKey(encrypted.encrypted_key, "5_61", handle)) << "a used key is gone";
    EXPECT_TRUE(capture.ContainsFragment("DeriveSessionDiffieHellmanKey: secret_hndl = "));
}

// Unwrapping with the wrong AES key still reports success and stores a key. The mismatch shows
// only when that key is compared with the certificate, so a caller must not leave out
// VerifyPublicContractKey.
TEST_F(ContractKeyTest, AWrongEphemeralKeyGivesAKeyThatDoesNotMatch) {
    const EncryptedContractKey encrypted = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    const EncryptedContractKey other = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    unsigned long handle = 0;
    ASSERT_TRUE(wrapper.DeriveSessionDiffieHellmanKey("5_80", other.peer_point, handle));
    ASSERT_TRUE(wrapper.UnwrapAsymetricPrivateKey(encrypted.encrypted_key, "5_60", handle));
    EXPECT_FALSE(wrapper.VerifyPublicContractKey(token.Pki().Certificate(PkiRole::Contract), "5_60"));
}

TEST_F(ContractKeyTest, BadPeerKeysAreRefusedBeforeTheToken) {
    const EncryptedContractKey encrypted = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    Bytes off_curve = encrypted.peer_point;
    // Changes the lowest bit of Y, which then no longer fits X.
    off_curve.back() ^= 0x01;
    Bytes compressed(encrypted.peer_point.begin(), encrypted.peer_point.begin() + 33);
    // Builds a correct compressed point, 33 octets with prefix 02 for an even Y and 03 for an odd
    // one, so it is refused for its form and not for its value.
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
        // An arbitrary value that is no result, to show that a refused call leaves the caller's
        // handle untouched.
        unsigned long handle = 4711;
        EXPECT_FALSE(wrapper.DeriveSessionDiffieHellmanKey(c.label, c.peer, handle)) << c.name;
        EXPECT_EQ(handle, 4711u) << c.name;
    }
    EXPECT_TRUE(SecretKeysSensitive().empty()) << "nothing derived";
    unsigned long handle = 0;
    EXPECT_FALSE(wrapper.DeriveSessionDiffieHellmanKey("5_81", encrypted.peer_point, handle)) << "no such key";
}

TEST_F(ContractKeyTest, EncryptedKeysOfAnyOtherLengthAreRefusedAndTheDerivedKeyIsReleased) {
    const EncryptedContractKey encrypted = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    // 47 and 49 enclose the one accepted length of 48 octets; 16 and 64 are whole AES blocks and
    // must fail as well.
    for (std::size_t length : {0, 15, 16, 31, 47, 49, 64}) {
        unsigned long handle = 0;
        // Derived anew in each round, because even a refused unwrap uses up the key.
        ASSERT_TRUE(wrapper.DeriveSessionDiffieHellmanKey("5_80", encrypted.peer_point, handle));
        // Short inputs are a prefix of the real data and long ones the real data plus filler, so
        // nothing but the length is wrong.
        Bytes wrong(encrypted.encrypted_key.begin(),
                    encrypted.encrypted_key.begin() + std::min(length, encrypted.encrypted_key.size()));
        wrong.resize(length, 0x5A);
        EXPECT_FALSE(wrapper.UnwrapAsymetricPrivateKey(wrong, "5_60", handle)) << length;
        EXPECT_TRUE(SecretKeysSensitive().empty()) << length << ": the derived key is released";
    }
    unsigned long handle = 0;
    ASSERT_TRUE(wrapper.DeriveSessionDiffieHellmanKey("5_80", encrypted.peer_point, handle));
    EXPECT_FALSE(wrapper.UnwrapAsymetricPrivateKey(encrypted.encrypted_key, "", handle)) << "no label";
    EXPECT_TRUE(SecretKeysSensitive().empty()) << "no label: the derived key is released";
    EXPECT_FALSE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("5_60"));
}

// Unwrapping destroys the derived key even on failure, so a handle to some other object must be
// turned away before that clean-up; otherwise a wrong number would delete a stored contract key.
TEST_F(ContractKeyTest, AHandleThatIsNoDerivedKeyIsNeitherUsedNorDestroyed) {
    token.SeedContract(1);
    const std::string pin = token.Pin();
    unsigned long contract_key = 0;
    {
        provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        Botan::PKCS11::AttributeContainer search(Botan::PKCS11::ObjectClass::PrivateKey);
        search.add_label("5_61");
        Botan::PKCS11::ObjectFinder finder(session.Get(), search);
        // Throws if the seeded key is missing, so the test cannot go on with handle 0.
        contract_key = finder.find(1).at(0);
    }
    const EncryptedContractKey encrypted = EncryptForVehicle(token.Pki().Key(PkiRole::Contract));
    EXPECT_FALSE(wrapper.UnwrapAsymetricPrivateKey(encrypted.encrypted_key, "5_60", contract_key));
    EXPECT_TRUE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("5_61"));
}

// Interop: a contract key that a peer implementation encrypted for its OEM
// provisioning key, captured off the wire.
TEST_F(ContractKeyTest, TheEverestCaptureUnwrapsToTheKeyOfItsContractCertificate) {
    const auto vector = EverestVector();
    const auto oem_key = EverestOemKey(openssl);
    // Confirms that the captured key and certificate belong together, so that a later failure
    // points at the wrapper and not at the test data.
    ASSERT_EQ(Botan::X509_Certificate(EverestFile("OEM_LEAF.der")).subject_public_key_bitstring(),
              oem_key->public_key_bits());
    // SetUp has already stored the test vehicle's key under this label; it must go first so that
    // 5_80 names only the captured one.
    ASSERT_TRUE(wrapper.RemovePrivateKeyFromStore("5_80"));
    token.AddPrivateKey("5_80", *oem_key);

    const Botan::X509_Certificate contract(EverestFile("CONTRACT.der"));
    ASSERT_EQ(contract.subject_public_key_bitstring(), Hex(vector.at("ContractPublicKey")));
    unsigned long handle = 0;
    ASSERT_TRUE(wrapper.DeriveSessionDiffieHellmanKey("5_80", Hex(vector.at("DHpublickey")), handle));
    ASSERT_TRUE(wrapper.UnwrapAsymetricPrivateKey(Hex(vector.at("EncryptedPrivateKey")), "5_60", handle));
    EXPECT_TRUE(wrapper.VerifyPublicContractKey(contract, "5_60"));
}

}  // namespace
}  // namespace pnc::pnc_common
