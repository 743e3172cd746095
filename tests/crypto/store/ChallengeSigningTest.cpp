/*
 * Signs a random challenge through the credential store with the token's contract and vehicle keys
 * and has the openssl command line check the results. The fixture seeds contract slot 3 and
 * vehicle slot 0; each test then starts the store up and marks a contract as sent, which gives
 * contract signing its active key. A signing call replaces the challenge in its buffer with the
 * signature, and a refused one leaves the buffer as it was, so the tests sign copies.
 */
#include <botan/system_rng.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/crypto/DerSignature.h"
#include "tests/crypto/OpensslCli.h"
#include "tests/crypto/store/CredentialStoreTest.h"

namespace pnc::store_test {
namespace {

namespace util = pnc::pnc_utilities;

// OpenSSL, independent of the code under test, checks a token signature (r||s)
// over the challenge taken as the digest, with the key of a certificate.
bool OpensslVerifies(const std::vector<std::uint8_t>& certificate_der, const std::vector<std::uint8_t>& challenge,
                     const std::vector<std::uint8_t>& r_s) {
    // The command refers to its inputs by these bare names. The signature is converted first
    // because pkeyutl expects an ECDSA signature in DER, not as r||s.
    const pnc::pnc_common::OpensslCli openssl;
    openssl.Write("certificate.der", certificate_der);
    openssl.Write("challenge.bin", challenge);
    openssl.Write("signature.der", pnc::pnc_common::DerSignature(r_s));
    // Any failure of the command gives false, not just a wrong signature, so a negative result
    // means something only beside a positive one for the same signature.
    return openssl
               .Run(
                   "pkeyutl -verify -certin -keyform DER -inkey certificate.der -in challenge.bin -sigfile "
                   "signature.der")
               .exit_code == 0;
}

class ChallengeSigningTest : public CredentialStoreTest {
protected:
    // The parentheses matter: they make 32 octets, while braces would make a single octet of value
    // 32.
    ChallengeSigningTest() : challenge(32) {
        Botan::System_RNG().randomize(challenge.data(), challenge.size());
        token.SeedContract(3);
        token.SeedVehicle(0);
    }

    std::vector<std::uint8_t> challenge;
};

TEST_F(ChallengeSigningTest, TheActiveContractKeyAndTheVehicleKeySignWhatOpenSslVerifies) {
    StartUp(*store);
    std::vector<std::uint8_t> contract_der;
    // This has to come before the contract is marked as sent: slot 3 is the only contract, so
    // afterwards none is available to read from.
    ASSERT_TRUE(store->CCrt_GetFromFirstAvailableContr_element(contract_der, util::E_CONTR_ContractCrt));
    std::vector<std::uint8_t> vehicle_der;
    ASSERT_TRUE(store->VCrt_GetVehicleData_element(vehicle_der, util::E_VEH_Certificate));
    ASSERT_TRUE(store->CCrt_MarkTheFirstAvailableContract_Sent_impl());

    std::vector<std::uint8_t> contract_signature = challenge;
    ASSERT_TRUE(store->SignChlg_SignTheCertificate_pub_signt(contract_signature));
    EXPECT_EQ(contract_signature.size(), 64u) << "r||s on P-256";
    EXPECT_TRUE(OpensslVerifies(contract_der, challenge, contract_signature));
    // Checking against the other certificate shows that each call used its own key.
    EXPECT_FALSE(OpensslVerifies(vehicle_der, challenge, contract_signature));

    std::vector<std::uint8_t> vehicle_signature = challenge;
    ASSERT_TRUE(store->SignChlg_SignTheCertificate_priv_signt(vehicle_signature));
    EXPECT_TRUE(OpensslVerifies(vehicle_der, challenge, vehicle_signature));
    EXPECT_FALSE(OpensslVerifies(contract_der, challenge, vehicle_signature));

    EXPECT_EQ(capture.Count("CCH_ImplApiBotanNUVA_SignChallenges::SignChlg_SignTheCertificate_ref"), 2u);
    // The key 5_63 is on the token, so false here can only come from the closed connection.
    EXPECT_FALSE(wrapper->CheckIfPrivateKeyPresentInStore_ByLabel("5_63"))
        << "every signing use of the token connection was ended";
}

TEST_F(ChallengeSigningTest, KeysThatMayNotSignLeaveTheChallengeAlone) {
    StartUp(*store);
    std::vector<std::uint8_t> data = challenge;
    EXPECT_FALSE(store->SignChlg_SignTheCertificate_pub_signt(data)) << "no contract handed out, none active";
    EXPECT_EQ(data, challenge);

    ASSERT_TRUE(store->CCrt_MarkTheFirstAvailableContract_Sent_impl());
    MakeTokenUnreachable();
    EXPECT_FALSE(store->SignChlg_SignTheCertificate_pub_signt(data)) << "the token cannot be reached";
    EXPECT_EQ(data, challenge);
    MakeTokenReachable();
    // The refused calls left the challenge in the buffer, so it can be signed as it stands; this
    // call then overwrites it.
    EXPECT_TRUE(store->SignChlg_SignTheCertificate_pub_signt(data)) << "the failed connection left no use behind";

    SetAuthenticTime(kAfterValidity);
    store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_All);
    // The vehicle data still counts as installed, so the refusal below comes from the expired
    // certificate and not from a missing one.
    ASSERT_TRUE(store->VCrt_ExistInstalledVehicleData_impl());
    data = challenge;
    EXPECT_FALSE(store->SignChlg_SignTheCertificate_priv_signt(data)) << "the vehicle certificate has expired";
    EXPECT_FALSE(store->SignChlg_SignTheCertificate_pub_signt(data)) << "so has the contract";
    EXPECT_EQ(data, challenge);
}

}  // namespace
}  // namespace pnc::store_test
