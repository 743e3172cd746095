/*
 * Checks signing with keys held in the token, signature verification, key pair creation and
 * fragment digests through the crypto wrapper. OpenSSL serves as the independent second party: it
 * verifies what the token signed and signs what the wrapper must verify, with helpers converting
 * between the raw r || s form and DER. Each test has its own token and connection, seeds the
 * objects it needs, and where a bare true or false is ambiguous reads the captured log to see
 * which step decided.
 */
#include <gtest/gtest.h>

#include <botan/auto_rng.h>
#include <botan/hash.h>
#include <botan/pkcs8.h>
#include <botan/x509_key.h>

#include <string>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/log/CaptureSink.h"
#include "tests/crypto/DerSignature.h"
#include "tests/crypto/OpensslCli.h"
#include "tests/crypto/TokenPublicKey.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::pnc_common {
namespace {

using Hash = pnc_utilities::cryptolib_objects::CRYPTO_HASH_ALGORITHM;
using provisioning::FreshToken;
using provisioning::PkiRole;
using Bytes = std::vector<std::uint8_t>;

class SigningTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wrapper.Connect_tee()); }
    void TearDown() override { wrapper.Disconnect_tee(); }

    // OpenSSL's verdict on a signature (DER) of the message, or of the message
    // taken as the digest.
    bool OpensslVerifies(const Botan::Public_Key& key, const Bytes& message, const Bytes& der, bool hashed) {
        openssl.Write("public.pem", Botan::X509::PEM_encode(key));
        openssl.Write("message.bin", message);
        openssl.Write("signature.der", der);
        const auto result = openssl.Run(
            hashed ? "dgst -sha256 -verify public.pem -signature signature.der message.bin"
                   : "pkeyutl -verify -pubin -inkey public.pem -in message.bin -sigfile signature.der");
        return result.exit_code == 0;
    }

    // The token is declared first and so outlives the wrapper that is connected to it.
    FreshToken token;
    OpensslCli openssl;
    ara::log::CaptureSink capture;
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
    const Bytes message{'c', 'h', 'a', 'l', 'l', 'e', 'n', 'g', 'e'};
};

TEST_F(SigningTest, TokenSignaturesVerifyWithOpenssl) {
    token.SeedVehicle(0);
    const auto vehicle_key = token.Pki().Certificate(PkiRole::Vehicle).load_subject_public_key();

    // SignData works in place: the buffer goes in as the data and comes back as the signature, so
    // each test signs a copy and keeps the message for verification.
    Bytes signature = message;
    ASSERT_TRUE(wrapper.SignData(signature, "5_80", true));
    // The raw form is r and s at 32 octets each, without any DER framing; OpenSSL needs it
    // converted first.
    ASSERT_EQ(signature.size(), 64u) << "r || s";
    EXPECT_TRUE(OpensslVerifies(*vehicle_key, message, DerSignature(signature), true));
    EXPECT_TRUE(wrapper.SignatureValidation(*vehicle_key, message, signature, Hash::E_HASH_EMSA1_SHA256,
                                            Botan::IEEE_1363));

    // Without hashing the data is the digest itself.
    const auto digest = Botan::HashFunction::create_or_throw("SHA-256")->process(message);
    Bytes raw(digest.begin(), digest.end());
    // A second copy is needed because the next call overwrites raw with the signature, and the
    // digest is still wanted for verification.
    const Bytes digest_bytes = raw;
    ASSERT_TRUE(wrapper.SignData(raw, "5_80", false));
    ASSERT_EQ(raw.size(), 64u);
    EXPECT_TRUE(OpensslVerifies(*vehicle_key, digest_bytes, DerSignature(raw), false));
    EXPECT_TRUE(OpensslVerifies(*vehicle_key, message, DerSignature(raw), true)) << "the same as hashing first";
    EXPECT_TRUE(capture.Contains(
        "CCryptoLibraryWrapperBotan_new_NUVA::SignData 0 - withHashing =  false res = SUCCESSFULLY! pk label = 5_80"));
}

TEST_F(SigningTest, OpensslSignaturesVerifyWithOurVerification) {
    openssl.Write("key.pem", Botan::PKCS8::PEM_encode(token.Pki().Key(PkiRole::CpsLeaf)));
    openssl.Write("message.bin", message);
    ASSERT_EQ(openssl.Run("dgst -sha256 -sign key.pem -out signature.der message.bin").exit_code, 0);
    const Bytes der = openssl.Read("signature.der");
    const auto& certificate = token.Pki().Certificate(PkiRole::CpsLeaf);
    const auto key = certificate.load_subject_public_key();

    // The DER signature is reduced to r || s because the overload taking a key is told IEEE_1363,
    // whereas the two certificate overloads below get the DER octets unchanged.
    const Bytes r_s = RawSignature(der);
    EXPECT_TRUE(wrapper.SignatureValidation(*key, message, r_s, Hash::E_HASH_EMSA1_SHA256, Botan::IEEE_1363));
    EXPECT_TRUE(wrapper.SignatureValidation(certificate, message, der, true)) << "the DER forms";
    EXPECT_TRUE(wrapper.SignatureValidation(certificate.BER_encode(), message, der, true));
    EXPECT_FALSE(wrapper.SignatureValidation(*key, message, der, Hash::E_HASH_EMSA1_SHA256, Botan::IEEE_1363))
        << "a DER signature is not r || s";

    Bytes tampered = message;
    // Flips the lowest bit of the first octet, turning 'c' (0x63) into 'b' (0x62), so a single
    // changed bit must break the signature.
    tampered[0] ^= 1;
    EXPECT_FALSE(wrapper.SignatureValidation(*key, tampered, r_s, Hash::E_HASH_EMSA1_SHA256, Botan::IEEE_1363));
    // Key, message and signature are the ones accepted above, so only the hash value cast into the
    // enumeration can cause the refusal.
    for (int outside : {0, 9}) {
        EXPECT_FALSE(wrapper.SignatureValidation(*key, message, r_s, static_cast<Hash>(outside),
                                                 Botan::IEEE_1363))
            << outside;
    }
    // 0x30 0x00 is a well-formed but empty DER sequence, so parsing gets past the header and finds
    // no certificate fields. The log line below shows that the exception stays inside the wrapper.
    EXPECT_FALSE(wrapper.SignatureValidation(Bytes{0x30, 0x00}, message, der, true)) << "no certificate";
    EXPECT_TRUE(capture.Contains("SignatureValidation 0.0 EXCEPTION "));
}

TEST_F(SigningTest, SigningRefusesWhatItCannotSign) {
    token.SeedVehicle(0);
    Bytes empty;
    EXPECT_FALSE(wrapper.SignData(empty, "5_80", true));
    Bytes data = message;
    EXPECT_FALSE(wrapper.SignData(data, "", true));
    // This must stay ahead of the attempt with 5_81, which does log a "SignData 1" line and would
    // make the check fail.
    EXPECT_FALSE(capture.ContainsFragment("SignData 1")) << "no search for empty data or an empty label";
    EXPECT_FALSE(wrapper.SignData(data, "5_81", true));
    EXPECT_TRUE(capture.Contains("CCryptoLibraryWrapperBotan_new_NUVA::SignData 1 - FAILLED! on label = 5_81"));
    EXPECT_FALSE(wrapper.SignData(data, "1_11", true)) << "a certificate label has no private key";
    EXPECT_EQ(data, message) << "a failed signing leaves the data";
    wrapper.Disconnect_tee();
    EXPECT_FALSE(wrapper.SignData(data, "5_80", true));
    // Connects again so that the disconnect in TearDown has a connection to close.
    ASSERT_TRUE(wrapper.Connect_tee());
}

TEST_F(SigningTest, ALabelOfSeveralKeysSignsWithOneOfThem) {
    const auto& first = token.Pki().Key(PkiRole::Vehicle);
    const auto& second = token.Pki().Key(PkiRole::EcuBase);
    token.AddPrivateKey("5_80", first);
    token.AddPrivateKey("5_80", second);
    Bytes signature = message;
    ASSERT_TRUE(wrapper.SignData(signature, "5_80", true));
    const bool by_first =
        wrapper.SignatureValidation(first, message, signature, Hash::E_HASH_EMSA1_SHA256, Botan::IEEE_1363);
    const bool by_second =
        wrapper.SignatureValidation(second, message, signature, Hash::E_HASH_EMSA1_SHA256, Botan::IEEE_1363);
    // Exactly one of the two keys must verify the signature. Which one is left open, so callers
    // cannot rely on the order in which keys were added.
    EXPECT_NE(by_first, by_second);
}

TEST_F(SigningTest, AKeptKeyIsNeverUsedForAnotherObjectUnderItsLabel) {
    token.SeedVehicle(0);
    const auto& vehicle = token.Pki().Key(PkiRole::Vehicle);
    const auto& replacement = token.Pki().Key(PkiRole::EcuBase);
    const auto& relabelled = token.Pki().Key(PkiRole::CpsLeaf);
    // Signs a new copy of the message under 5_80 and lets OpenSSL verify it with the given key, so
    // a signature from a stale key shows up as false even though signing succeeded.
    const auto signs_with = [this](const Botan::Public_Key& key) {
        Bytes signature = message;
        return wrapper.SignData(signature, "5_80", true) &&
               OpensslVerifies(key, message, DerSignature(signature), true);
    };
    // This first signature gives the wrapper the chance to keep a handle for 5_80; without it the
    // replacements below would not test a kept key.
    ASSERT_TRUE(signs_with(vehicle));

    // Removed and made again behind the wrapper's back: the token calls the kept handle invalid.
    ASSERT_EQ(token.Remove("5_80", Botan::PKCS11::ObjectClass::PrivateKey), 1u);
    token.AddPrivateKey("5_80", replacement);
    EXPECT_TRUE(signs_with(replacement));

    // Relabelled by the wrapper (a copy under the new label, the original removed) while another key takes
    // the label.
    ASSERT_TRUE(wrapper.RelabelPrivateKeyInStore("5_80", "5_82"));
    token.AddPrivateKey("5_80", relabelled);
    EXPECT_TRUE(signs_with(relabelled));

    // Removed and made again by the wrapper.
    ASSERT_TRUE(wrapper.RemovePrivateKeyFromStore("5_80"));
    ASSERT_TRUE(wrapper.CreateNewPKeyPair("5_80", "5_90"));
    // The new private key was generated in the token, so its public half has to be read back from
    // 5_90.
    EXPECT_TRUE(signs_with(*TokenPublicKey(token, "5_90")));
}

TEST_F(SigningTest, KeyPairsAreMadeInTheToken) {
    ASSERT_TRUE(wrapper.CreateNewPKeyPair("5_81", "5_91"));
    EXPECT_TRUE(capture.Contains("CreateNewPKeyPair SUCCESSFULLY create privlkey = 5_81"));
    EXPECT_TRUE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("5_81"));
    // Read before the second pair is made, while 5_91 still names a single public key.
    const auto public_key = TokenPublicKey(token, "5_91");
    Bytes signature = message;
    ASSERT_TRUE(wrapper.SignData(signature, "5_81", true));
    EXPECT_TRUE(OpensslVerifies(*public_key, message, DerSignature(signature), true));

    ASSERT_TRUE(wrapper.CreateNewPKeyPair("5_81", "5_91"));
    std::forward_list<std::string> certificates, private_keys, public_keys;
    ASSERT_TRUE(wrapper.GetLablesForAllInstalledObjects(certificates, private_keys, public_keys));
    // A std::forward_list has no size(), hence the distance between its iterators.
    EXPECT_EQ(std::distance(private_keys.begin(), private_keys.end()), 2) << "no check for existing labels";
    EXPECT_EQ(std::distance(public_keys.begin(), public_keys.end()), 2);

    EXPECT_FALSE(wrapper.CreateNewPKeyPair("5_82", "not-a-label"));
    EXPECT_FALSE(wrapper.CreateNewPKeyPair("", "5_92"));
    // The private label was valid and only the public one was bad, so this shows that a refused
    // pair leaves no private half behind.
    EXPECT_FALSE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("5_82")) << "nothing made for a bad label";
    EXPECT_TRUE(capture.Contains("CreateNewPKeyPair END for labels: 5_82 / not-a-label"));
}

TEST_F(SigningTest, ContractKeyIsCheckedWithATestSignature) {
    token.SeedContract(0);
    const auto& contract = token.Pki().Certificate(PkiRole::Contract);
    // The check signs with the key under the label and verifies with the certificate's public key.
    // Label 5_61 has no key and stops at the first step; the vehicle certificate with 5_60 gets
    // through signing and stops at the second.
    EXPECT_TRUE(wrapper.VerifyPublicContractKey(contract, "5_60"));
    EXPECT_FALSE(wrapper.VerifyPublicContractKey(contract, "5_61"));
    EXPECT_TRUE(capture.Contains("CCryptoLibraryWrapperBotan_new_NUVA::SignData 1 - FAILLED! on label = 5_61"))
        << "fails at signing";
    EXPECT_FALSE(wrapper.VerifyPublicContractKey(token.Pki().Certificate(PkiRole::Vehicle), "5_60"));
    EXPECT_TRUE(capture.Contains("SignatureValidation 2 res -> FAILED")) << "fails at verification";
    EXPECT_FALSE(wrapper.VerifyPublicContractKey(contract, ""));
}

TEST_F(SigningTest, PublicKeyComparisonNeedsAPublicPointTheTokenDoesNotGive) {
    token.SeedContract(0);
    // The certificate and the key under 5_60 do belong together, as the contract key test shows,
    // yet the result is false with either flag. False from this method therefore does not prove
    // that the keys differ.
    EXPECT_FALSE(wrapper.ComparePublicKeys(token.Pki().Certificate(PkiRole::Contract), "5_60", false));
    EXPECT_FALSE(wrapper.ComparePublicKeys(token.Pki().Certificate(PkiRole::Contract), "5_60", true));
    EXPECT_TRUE(capture.Contains("CCryptoLibraryWrapperBotan_new_NUVA::ComparePublicKeys 1 EXCEPTION "));
    EXPECT_FALSE(wrapper.ComparePublicKeys(token.Pki().Certificate(PkiRole::Contract), "5_61", false));
}

TEST_F(SigningTest, FragmentsMatchOnlyAWholeThirtyTwoOctetDigest) {
    // The space after \x34 also ends the hex escape; a hex digit in its place would be read as
    // part of it.
    const std::string fragment = "\x80\x12\x34 signed fragment";
    const auto digest = Botan::HashFunction::create_or_throw("SHA-256")->process(fragment);
    const std::string exact(digest.begin(), digest.end());
    struct Case {
        const char* name;
        std::string digest_value;
        bool valid;
    };
    // The 31 and 33 octet values agree with the right digest over their common length, so a
    // comparison that ignored the length would accept them.
    const Case cases[] = {
        {"exact", exact, true},
        {"31 octets", exact.substr(0, 31), false},
        {"33 octets", exact + std::string(1, '\0'), false},
        {"another digest", std::string(32, 'x'), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wrapper.ValidateFragmentsWithDigest({fragment, c.digest_value}), c.valid) << c.name;
    }
}

}  // namespace
}  // namespace pnc::pnc_common
