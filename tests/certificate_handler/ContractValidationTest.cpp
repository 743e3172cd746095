/*
 * Runs the three checks of an installation response, on fragment digests, provisioning chain and
 * signature, with captured data and with altered copies, and compares the error codes. Each test
 * decodes the capture afresh, small builders turn its parts into actions, and Run executes them
 * through the proxy. The codes are numbered per action: 12 means a wrong digest for fragments but
 * an undecodable certificate for a chain. The chain check needs a V2G root on the token and a
 * store started after the root was seeded.
 */
#include <gtest/gtest.h>

#include <botan/hex.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "certificate_handler/CCHActBuilder_ContrValidateCrtProvServChain.h"
#include "certificate_handler/CCHActBuilder_ContrValidateFragments.h"
#include "certificate_handler/CCHActBuilder_ContrValidateSignature.h"
#include "tests/certificate_handler/ActionTest.h"
#include "tests/certificate_handler/InstallationResponse.h"
#include "tests/common/DataFile.h"
#include "tests/crypto/DerSignature.h"
#include "tools/pnc-provision/CertificateIssuer.h"

namespace pnc::action_test {
namespace {

using namespace pnc_service::pnc_contr_certif::pnc_contr_certif_act;
using pnc_common::CertificateFactory;
using provisioning::PkiRole;
using Bytes = std::vector<std::uint8_t>;
using Fragments = CCHAct_ContrValidateFragments::Fragments;
using ActionInterface = pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ActionInterface;

// Builds from iterators, so zero octets inside the data are kept.
std::string Octets(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ContractValidationTest : public ActionTest {
protected:
    static std::unique_ptr<CCHAct_ContrValidateFragments> FragmentsAction(const Fragments& fragments) {
        // Index 3 is the same in all three builders. No test here seeds a contract, so the checks
        // have to work with that slot empty.
        return CCHAct_ContrValidateFragments::make()->contr_memory_idx(3).fragments_data(fragments).TakeAction();
    }
    static std::unique_ptr<CCHAct_ContrValidateCrtProvServChain> ChainAction(const std::vector<std::string>& chain) {
        return CCHAct_ContrValidateCrtProvServChain::make()
            ->contr_memory_idx(3)
            .sa_provisioning_crt_chain(chain)
            .TakeAction();
    }
    static std::unique_ptr<CCHAct_ContrValidateSignature> SignatureAction(const Bytes& certificate,
                                                                          const Bytes& signature,
                                                                          const Bytes& message) {
        return CCHAct_ContrValidateSignature::make()
            ->contr_memory_idx(3)
            .crt_data(certificate)
            .sign_data(signature)
            .msg_tocmp(message)
            .TakeAction();
    }

    // Runs the action through the process-wide proxy; its code.
    template <typename Action>
    static int Run(Action& action) {
        // Checks on each run that the returned result and the code agree: true with code 12, or
        // false with code 0, fails the test even where the code is the expected one.
        const bool result = action.Execute();
        EXPECT_EQ(result, action.GetErrorType() == 0);
        return action.GetErrorType();
    }

    // The V2G root of the capture in slot 1 and the test PKI's in slot 5.
    void SeedCaptureAndTestRoots() {
        // Roots are seeded by an index from 0, so index 0 becomes label 5_21 and index 4 becomes
        // 5_25.
        token.SeedRootCertificate(true, 0,
                                  Botan::X509_Certificate(test::ReadDataFile("exi/everest-capture/V2G_ROOT_CA.der")));
        token.SeedRootCertificate(true, 4, token.Pki().Certificate(PkiRole::V2gRootCa));
        StartUpStore();
    }

    // Constant, so tests copy a part before they change it and the cases stay independent of each
    // other.
    const InstallationResponse everest =
        InstallationResponse::Decode(test::ReadDataFile("exi/everest-capture/CertificateInstallationRes.exi"));
};

TEST_F(ContractValidationTest, TheCapturedFragmentsMatchTheirDigestsAndChangedOnesDoNot) {
    Fragments changed_fragment = everest.fragments;
    // Flipping a bit changes the octet whatever its value is. The three spoiled copies touch
    // fragments 2, 1 and 3, so a check that looked only at the first fragment would not pass.
    changed_fragment[2].exi_fragment[10] ^= 0x01;
    Fragments short_digest = everest.fragments;
    short_digest[1].digest_value.pop_back();
    Fragments long_digest = everest.fragments;
    // A comparison over 32 octets alone would accept this one, so the case holds only if the
    // length is checked as well.
    long_digest[3].digest_value.push_back('\0');  // its first 32 octets are the right digest
    const struct {
        const char* name;
        Fragments fragments;
        int code;
    } cases[] = {
        {"as captured", everest.fragments, 0},
        {"one octet of a fragment changed", changed_fragment, 12},
        {"a digest of 31 octets", short_digest, 12},
        {"a digest of 33 octets", long_digest, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = FragmentsAction(c.fragments);
        EXPECT_EQ(Run(*action), c.code);
    }
}

TEST_F(ContractValidationTest, TheCapturedChainIsTriedAgainstTheLastSlotFirstAndPassesAgainstItsRoot) {
    SeedCaptureAndTestRoots();
    // Drops the lines of the seeding and start-up, so that those collected below come from this
    // action.
    capture.Clear();
    auto action = ChainAction(everest.provisioning_chain);
    EXPECT_EQ(Run(*action), 0);
    // The root in 5_25 is tried first and does not fit, yet the search goes on down to 5_21. The
    // empty slots between them, 5_22 to 5_24, leave no line. The exact comparison also shows that
    // no root is tried twice.
    const auto tried = LinesStartingWith("CheckCrtX509PathValidation - ");
    EXPECT_EQ(tried, (std::vector<std::string>{"CheckCrtX509PathValidation - FAILLED! - for Root label = 5_25",
                                               "CheckCrtX509PathValidation - SUCCESSFULLY! - for Root label = 5_21"}));
    EXPECT_TRUE(capture.Contains("CCH_DAV_Contracts::ExecuteAction Contr. Validate Crt Provisioning Service Chain"));
}

TEST_F(ContractValidationTest, ChainRefusals) {
    // Valid from the start of 2020 to the end of 2021 and issued by the genuine CPS Sub-CA 2, so
    // that its dates are the only thing wrong with it.
    const auto expired_leaf =
        certificates.Issue(PkiRole::CpsSubCa2, provisioning::CertificateIssuer::Subject("CPS Leaf", "CPS"), false,
                           CertificateFactory::Utc("200101000000Z"), CertificateFactory::Utc("211231235959Z"));
    const std::vector<std::string> expired_chain = {DerOctets(expired_leaf.certificate),
                                                    DerOctets(token.Pki().Certificate(PkiRole::CpsSubCa2)),
                                                    DerOctets(token.Pki().Certificate(PkiRole::CpsSubCa1))};
    const std::vector<std::string> test_pki_chain = {DerOctets(token.Pki().Certificate(PkiRole::CpsLeaf)),
                                                     DerOctets(token.Pki().Certificate(PkiRole::CpsSubCa2)),
                                                     DerOctets(token.Pki().Certificate(PkiRole::CpsSubCa1))};
    // No V2G root yet: the search ends before a certificate is decoded (a
    // decoded one would fail with 12).
    StartUpStore();
    auto no_root = ChainAction({"not a certificate"});
    EXPECT_EQ(Run(*no_root), 11);

    token.SeedRootCertificate(true, 2, token.Pki().Certificate(PkiRole::V2gRootCa));
    // The store was started above without any root, so it has to be refreshed before it can find
    // the new one.
    StartUpStore();
    // The codes keep the causes apart: 12 for octets that are no certificate, 13 for a certificate
    // outside its validity and 14 for a chain that leads to no root on the token. The first case
    // shows that the seeded root does accept its own chain, so the refusals are not due to the
    // setup.
    const struct {
        const char* name;
        std::vector<std::string> chain;
        int code;
    } cases[] = {
        {"the test PKI's chain", test_pki_chain, 0},
        {"not DER", {"not a certificate"}, 12},
        {"a chain certificate expired at authentic time", expired_chain, 13},
        {"the capture's chain under another root", everest.provisioning_chain, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = ChainAction(c.chain);
        EXPECT_EQ(Run(*action), c.code);
    }
}

TEST_F(ContractValidationTest, TheCapturedSignatureVerifiesWithTheProvisioningLeafOnlyInItsOwnForm) {
    // The leaf comes first in the provisioning chain; the signature builder takes octets where the
    // chain holds strings.
    const Bytes leaf(everest.provisioning_chain[0].begin(), everest.provisioning_chain[0].end());
    Bytes flipped = everest.signature_value;
    // Changes one bit in the second half of the 64 octets, which is in s, while r stays as
    // captured.
    flipped[40] ^= 0x08;
    // The DER case holds the same r and s in another encoding and must still be refused. The case
    // with another certificate uses a proper provisioning leaf, so only its key is wrong.
    const struct {
        const char* name;
        Bytes certificate;
        Bytes signature;
        int code;
    } cases[] = {
        {"r || s with the leaf", leaf, everest.signature_value, 0},
        {"one bit flipped", leaf, flipped, 12},
        {"DER form", leaf, pnc_common::DerSignature(everest.signature_value), 12},
        {"another certificate", token.Pki().Certificate(PkiRole::CpsLeaf).BER_encode(), everest.signature_value, 12},
        {"not a certificate", Bytes{0x30, 0x03, 0x02, 0x01, 0x01}, everest.signature_value, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = SignatureAction(c.certificate, c.signature, everest.signed_info);
        // Every refusal gives 12, so the code does not tell the causes apart; the trace with the
        // case name does.
        EXPECT_EQ(Run(*action), c.code);
    }
}

TEST_F(ContractValidationTest, ThePeerVectorOfAnotherImplementationPassesTheFragmentAndSignatureChecks) {
    const auto expected = nlohmann::json::parse(Octets(test::ReadDataFile("exi/rise-v2g/expected.json")));
    Fragments fragments;
    std::size_t index = 0;
    for (const auto& [name, fragment] : expected["fragments"].items()) {
        // The JSON library walks object keys in sorted order, so the index follows the names and
        // not the order in the file. Each digest is stored beside its own fragment, which keeps
        // the pairs right. With more fragments than the array holds, at() throws instead of
        // writing past the end.
        fragments.at(index++) = {Octets(test::ReadDataFile("exi/rise-v2g/" + fragment["file"].get<std::string>())),
                                 Octets(Botan::hex_decode(fragment["sha256"].get<std::string>()))};
    }
    auto fragments_action = FragmentsAction(fragments);
    EXPECT_EQ(Run(*fragments_action), 0);

    // Certificate, signature value and signed octets all come from the peer's files, so a pass
    // does not depend on this project's own decoder.
    auto signature_action =
        SignatureAction(test::ReadDataFile("exi/rise-v2g/cpsLeafCert.der"),
                        Botan::hex_decode(expected["signedInfo"]["signatureValueHex"].get<std::string>()),
                        test::ReadDataFile("exi/rise-v2g/signedinfo.exi"));
    EXPECT_EQ(Run(*signature_action), 0);
}

TEST_F(ContractValidationTest, ATokenThatCannotBeOpenedGivesCode4AndTheConnectionUseIsStillClosed) {
    SeedCaptureAndTestRoots();
    // Has to come after the seeding and start-up, which need to log in with the right PIN.
    UseWrongPin();
    // The inputs are the captured ones that pass in the tests above, so the login is the only
    // thing that can fail.
    auto fragments = FragmentsAction(everest.fragments);
    auto chain = ChainAction(everest.provisioning_chain);
    const Bytes leaf(everest.provisioning_chain[0].begin(), everest.provisioning_chain[0].end());
    auto signature = SignatureAction(leaf, everest.signature_value, everest.signed_info);
    // The three action types share only the interface, so the loop goes through base pointers
    // while the unique_ptrs keep ownership and are asked for their codes afterwards.
    for (ActionInterface* action : std::vector<ActionInterface*>{fragments.get(), chain.get(), signature.get()}) {
        // The journal already holds entries from the start-up and from earlier rounds; only those
        // after this count belong to the action.
        const auto before = journal.Entries().size();
        EXPECT_FALSE(action->Execute());
        const auto entries = journal.Entries();
        // The exact list shows two things: the failed connect is still paired with a disconnect,
        // and no fragment check is noted between them.
        EXPECT_EQ(std::vector<std::string>(entries.begin() + before, entries.end()),
                  (std::vector<std::string>{"token connect", "token disconnect"}));
    }
    EXPECT_EQ(fragments->GetErrorType(), 4);
    EXPECT_EQ(chain->GetErrorType(), 4);
    EXPECT_EQ(signature->GetErrorType(), 4);
    EXPECT_TRUE(
        capture.Contains("CCH ACTION: CCHAct_ContrValidateFragments error type:"
                         "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_INTERNAL_IMPL_NULL"));
}

}  // namespace
}  // namespace pnc::action_test
