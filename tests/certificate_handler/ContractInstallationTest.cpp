/*
 * Installs contracts into the slots of a token and then checks each slot from several sides: the
 * objects pkcs11-tool lists, the EMAID the store reports and a signature made with the slot's key.
 * The responses come from the test PKI, from spoiled copies of a good one, or from a capture.
 * Tests that change contracts or roots on the token first call StartUpStore again before they
 * install. A refused installation has to leave the slot as it was and no staged object behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "certificate_handler/CCHActBuilder_ContrValidateCrtProvServChain.h"
#include "certificate_handler/CCHActBuilder_ContrValidateFragments.h"
#include "certificate_handler/CCHActBuilder_ContrValidateSignature.h"
#include "certificate_handler/CCHActBuilder_InstallContract.h"
#include "tests/certificate_handler/ActionTest.h"
#include "tests/certificate_handler/ContractResponse.h"
#include "tests/certificate_handler/InstallationResponse.h"
#include "tests/certificate_handler/TokenListing.h"
#include "tests/common/DataFile.h"
#include "tests/crypto/ContractKeyVectors.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/CertificateIssuer.h"
#include "tools/pnc-provision/TokenLabels.h"

namespace pnc::action_test {
namespace {

using namespace pnc_service::pnc_contr_certif::pnc_contr_certif_act;
using pnc_common::CertificateFactory;
using provisioning::PkiRole;
using provisioning::TestPki;
using provisioning::TokenLabels;
using Bytes = std::vector<std::uint8_t>;

class ContractInstallationTest : public ActionTest {
protected:
    // Responses are encrypted for the vehicle key, so it has to be on the token before any
    // installation. The store starts after the seeding and so sees it.
    ContractInstallationTest() {
        token.SeedVehicle(0);
        StartUpStore();
    }

    ContractResponse ResponseFor(const Botan::X509_Certificate& contract, const Botan::ECDSA_PrivateKey& key,
                                 const std::string& emaid) const {
        return ContractResponse::For(openssl, token.Pki(), contract, key, emaid);
    }
    ContractResponse TestPkiResponse() const {
        return ResponseFor(token.Pki().Certificate(PkiRole::Contract), token.Pki().Key(PkiRole::Contract),
                           TestPki::kContractEmaid);
    }
    // Another contract under the test PKI's MO Sub-CA 2, with a key of its own.
    CertificateFactory::Issued OtherContract() const {
        // The validity runs from the start of 2020 to the end of 2049. Callers keep the one result
        // and take both certificate and key from it, so that the two belong together.
        return certificates.Issue(PkiRole::MoSubCa2, provisioning::CertificateIssuer::Subject("DEABCC123ABC56", "MO"),
                                  false, CertificateFactory::Utc("200101000000Z"),
                                  CertificateFactory::Utc("491231235959Z"));
    }

    static std::unique_ptr<CCHAct_InstallContract> Install(std::uint8_t slot, const ContractResponse& response) {
        return response.Install(slot);
    }

    // The EMAID of a valid contract in the store's view; empty for none.
    std::string ViewEmaid(std::uint8_t slot) const {
        std::string emaid;
        credential_store->GetContract_Emaid_impl(slot, emaid);
        return emaid;
    }

    // The slot's four objects as pkcs11-tool lists them.
    std::vector<ListedObject> SlotObjects(int slot) const {
        std::vector<ListedObject> objects;
        for (const auto& object : Pkcs11ToolObjects(token)) {
            // For slot 3, kind 3 is the label 5_33 and kind 6 is 5_63. Every object under such a
            // label is kept, so a duplicate left by a replacement shows up as a fifth entry and
            // fails the comparison with ExpectedSlot.
            for (int kind = 3; kind <= 6; ++kind) {
                if (object.label == TokenLabels::ContractElement(kind, slot)) {
                    objects.push_back(object);
                }
            }
        }
        return objects;
    }
    // Only kind 5, the contract certificate, is expected to show the EMAID; the two Sub-CA
    // certificates and the key have an empty third field. The order counts, because the vectors
    // are compared entry by entry.
    static std::vector<ListedObject> ExpectedSlot(int slot, const std::string& emaid) {
        return {{"Certificate", TokenLabels::ContractElement(3, slot), ""},
                {"Certificate", TokenLabels::ContractElement(4, slot), ""},
                {"Certificate", TokenLabels::ContractElement(5, slot), emaid},
                {"Private Key", TokenLabels::ContractElement(6, slot), ""}};
    }
};

TEST_F(ContractInstallationTest, EmptySlotsReceiveTheContractWithItsKeyUnwrappedInTheToken) {
    // The second pass runs with slot 0 already filled, so the same contract must also go into slot
    // 9 beside it.
    for (const std::uint8_t slot : {0, 9}) {
        SCOPED_TRACE(static_cast<int>(slot));
        const auto action = Install(slot, TestPkiResponse());
        EXPECT_EQ(action->GetErrorType(), 0);
        EXPECT_EQ(SlotObjects(slot), ExpectedSlot(slot, TestPki::kContractEmaid));
        EXPECT_TRUE(KeySignsFor(TokenLabels::ContractElement(6, slot),
                                token.Pki().Certificate(PkiRole::Contract).BER_encode()));
        EXPECT_EQ(ViewEmaid(slot), TestPki::kContractEmaid);
    }
    EXPECT_TRUE(credential_store->SM_PNC_AtLeastOneContractCertificatesValid_impl());
    EXPECT_TRUE(
        capture.Contains("CCH ACTION: CCHAct_InstallContract error type:ACT_ERROR_INSTALL_CONTRACT::ACT_NO_ERROR"));
    // Staged objects have labels that begin with 5_1, such as 5_163 for the key that ends up as
    // 5_63 in slot 3.
    EXPECT_EQ(ListedLabels(Pkcs11ToolObjects(token), "Private Key", "5_1"), std::vector<std::string>{})
        << "no staging key is left";
}

TEST_F(ContractInstallationTest, ABadResponseLeavesTheInstalledContractAsItWasAndAGoodOneReplacesIt) {
    token.SeedContract(3);
    StartUpStore();
    // The state every refused installation is compared with; the assertion makes sure that the
    // slot is complete to begin with.
    const auto before = SlotObjects(3);
    ASSERT_EQ(before, ExpectedSlot(3, TestPki::kContractEmaid));
    const auto other = OtherContract();

    const ContractResponse good = TestPkiResponse();
    ContractResponse other_pair = good;
    // A second response is encrypted afresh, so its DH key does not belong to the encrypted key of
    // the first.
    other_pair.dh_public_key = TestPkiResponse().dh_public_key;
    ContractResponse short_key = good;
    // Drops one octet of 48, so that the length alone is wrong.
    short_key.encrypted_key.pop_back();
    ContractResponse other_certificate = good;
    // The encrypted key still belongs to the test PKI's contract, so it unwraps well and only the
    // match with the certificate fails.
    other_certificate.chain[0] = DerOctets(other.certificate);
    ContractResponse expired = good;
    expired.chain[2] = DerOctets(ExpiredCertificate("MO Sub-CA 1"));
    // The two hooks do nothing by default; only the case without a vehicle key changes the token.
    struct Case {
        const char* name;
        ContractResponse response;
        std::vector<int> codes;
        std::function<void()> before = [] {};
        std::function<void()> after = [] {};
    };
    // A case passes with any of its codes. With the wrong DH key the decrypted octets are
    // arbitrary, so the failure can show at different steps: even if they pass as a key, it does
    // not fit the certificate, which gives 17 as in the third case.
    const std::vector<Case> cases = {
        {"a DH key of another pair", other_pair, {7, 14, 17}},
        {"an encrypted key of 47 octets", short_key, {7}},
        {"a contract certificate of another key", other_certificate, {17}},
        {"an expired chain certificate", expired, {18}},
        {"no vehicle key",
         good,
         {6},
         [&] { token.Remove("5_80", Botan::PKCS11::ObjectClass::PrivateKey); },
         [&] { token.AddPrivateKey("5_80", token.Pki().Key(PkiRole::Vehicle)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // Without this, the error line of an earlier case would satisfy the check below.
        capture.Clear();
        const auto action = Install(3, c.response);
        // Puts the vehicle key back at once, because the good installation after the loop needs it
        // to unwrap the contract key.
        c.after();
        EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), action->GetErrorType()), c.codes.end())
            << int(action->GetErrorType());
        EXPECT_TRUE(capture.Contains("CCHAct_InstallContract::Execute - error execution!"));
        EXPECT_EQ(SlotObjects(3), before);
        EXPECT_EQ(ViewEmaid(3), TestPki::kContractEmaid);
        EXPECT_EQ(ListedLabels(Pkcs11ToolObjects(token), "Private Key", "5_1"), std::vector<std::string>{})
            << "no staging key is left";
        // The listing shows labels but not key values, so only a signature proves that 5_63 still
        // holds the old key.
        EXPECT_TRUE(KeySignsFor("5_63", token.Pki().Certificate(PkiRole::Contract).BER_encode()));
    }

    // The same slot takes a good response after all the refusals. The new EMAID and a signature
    // that fits the new certificate show that certificate and key were replaced together.
    const auto replaced = Install(3, ResponseFor(other.certificate, *other.key, "DEABCC123ABC56"));
    EXPECT_EQ(replaced->GetErrorType(), 0);
    EXPECT_EQ(SlotObjects(3), ExpectedSlot(3, "DEABCC123ABC56"));
    EXPECT_EQ(ViewEmaid(3), "DEABCC123ABC56");
    EXPECT_TRUE(KeySignsFor("5_63", other.certificate.BER_encode()));
}

TEST_F(ContractInstallationTest, AnOldCertificateTheTokenWillNotRemoveFailsTheReplacementAndTheOldContractStays) {
    token.SeedContract(3);
    // The count of 1 makes sure that the undeletable certificate added next is the only object
    // under 5_33.
    ASSERT_EQ(token.Remove("5_33", Botan::PKCS11::ObjectClass::Certificate), 1u);
    token.AddUndeletableCertificate("5_33", token.Pki().Certificate(PkiRole::MoSubCa1));
    StartUpStore();
    const auto other = OtherContract();
    const auto action = Install(3, ResponseFor(other.certificate, *other.key, "DEABCC123ABC56"));
    EXPECT_EQ(action->GetErrorType(), CCHAct_InstallContract::ACT_ERROR_REMOVING_OLD_CONTR_CRT_FAILED);
    // All four old objects must be there, not just the one the token refuses to remove: a slot
    // with some of them gone would have no usable contract.
    EXPECT_EQ(SlotObjects(3), ExpectedSlot(3, TestPki::kContractEmaid));
    // The staged labels put a 1 before the kind, so 5_133 is the staged form of 5_33. The new
    // certificates, and the key below, must be gone although the installation failed late.
    for (const char* staged : {"5_133", "5_143", "5_153"}) {
        EXPECT_FALSE(token.Contains(staged, Botan::PKCS11::ObjectClass::Certificate)) << staged;
    }
    EXPECT_FALSE(token.Contains("5_163", Botan::PKCS11::ObjectClass::PrivateKey));
    EXPECT_EQ(ViewEmaid(3), TestPki::kContractEmaid);
}

TEST_F(ContractInstallationTest, TheCapturedResponsePassesItsChecksAndInstallsForTheCapturedVehicleKey) {
    // The captured contract key is encrypted for the capture's vehicle key, so the seeded vehicle
    // certificate and key have to make way for that pair.
    ASSERT_EQ(token.Remove("5_70", Botan::PKCS11::ObjectClass::Certificate), 1u);
    ASSERT_EQ(token.Remove("5_80", Botan::PKCS11::ObjectClass::PrivateKey), 1u);
    token.AddCertificate("5_70", Botan::X509_Certificate(pnc_common::EverestFile("OEM_LEAF.der")));
    token.AddPrivateKey("5_80", *pnc_common::EverestOemKey(openssl));
    token.SeedRootCertificate(true, 0,
                              Botan::X509_Certificate(test::ReadDataFile("exi/everest-capture/V2G_ROOT_CA.der")));
    StartUpStore();
    const auto response =
        InstallationResponse::Decode(test::ReadDataFile("exi/everest-capture/CertificateInstallationRes.exi"));

    // The three checks run in turn before the installation: the fragments against their digests,
    // the provisioning chain against the V2G root seeded above, and the signature with the leaf of
    // that chain.
    auto fragments =
        CCHAct_ContrValidateFragments::make()->contr_memory_idx(3).fragments_data(response.fragments).TakeAction();
    EXPECT_TRUE(fragments->Execute());
    auto chain = CCHAct_ContrValidateCrtProvServChain::make()
                     ->contr_memory_idx(3)
                     .sa_provisioning_crt_chain(response.provisioning_chain)
                     .TakeAction();
    EXPECT_TRUE(chain->Execute());
    const Bytes leaf(response.provisioning_chain[0].begin(), response.provisioning_chain[0].end());
    auto signature = CCHAct_ContrValidateSignature::make()
                         ->contr_memory_idx(3)
                         .crt_data(leaf)
                         .sign_data(response.signature_value)
                         .msg_tocmp(response.signed_info)
                         .TakeAction();
    EXPECT_TRUE(signature->Execute());

    // The fields go in the order ContractResponse declares them. The last three are all strings
    // there, so a swap would still compile and show only as a refused installation.
    const auto install =
        Install(3, {response.contract_chain, response.encrypted_private_key, response.dh_public_key, response.emaid});
    EXPECT_EQ(install->GetErrorType(), 0);
    EXPECT_EQ(SlotObjects(3), ExpectedSlot(3, "UKSWI123456789A"));
    // Shows that the key unwrapped in the token is the one the captured contract certificate was
    // issued for.
    EXPECT_TRUE(KeySignsFor("5_63", Botan::X509_Certificate(pnc_common::EverestFile("CONTRACT.der")).BER_encode()));
    EXPECT_EQ(ViewEmaid(3), "UKSWI123456789A");
}

}  // namespace
}  // namespace pnc::action_test
