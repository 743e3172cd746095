/*
 * Runs the contracts and certificates handler against a token seeded by the fixture and checks
 * what it reports, marks and signs. Tests seed or remove token objects, then refresh the handler
 * where the change comes after it was built. Key identifiers and signatures are compared with the
 * OpenSSL command line, so the expected values do not come from the code under test. Several tests
 * walk through steps that build on the token state left by the step before, so their order
 * matters.
 */
#include "tests/certificate_handler/ContractsCertificatesHandlerTest.h"

#include <botan/system_rng.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "tests/crypto/OpensslCli.h"

namespace pnc::action_test {
namespace {

namespace util = pnc::pnc_utilities;
using EventType = pnc_service::pnc_contr_certif::CContractsCertificatesHandler::EAuthTimerEventType;
using provisioning::PkiRole;

// The subject key identifier as OpenSSL reads it, upper-case hex without colons.
std::string OpensslSubjectKeyIdentifier(const std::vector<std::uint8_t>& der) {
    const pnc::pnc_common::OpensslCli openssl;
    openssl.Write("certificate.der", der);
    const auto result = openssl.Run("x509 -inform DER -in certificate.der -noout -ext subjectKeyIdentifier");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // The first output line is a heading whose letters would partly pass as hex digits, so it is
    // cut off. Without a line break, find gives npos, npos + 1 wraps to 0 and the whole output is
    // kept.
    const auto value = result.output.substr(result.output.find('\n') + 1);
    std::string hex;
    for (const char c : value) {
        // Drops colons, blanks and line ends. The cast matters because isxdigit and toupper are
        // undefined for negative char values.
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return hex;
}

// OpenSSL checks a token signature (r||s) over the challenge taken as the
// digest, with the key of a certificate.
bool OpensslVerifies(const std::vector<std::uint8_t>& certificate_der, const std::vector<std::uint8_t>& challenge,
                     const std::vector<std::uint8_t>& r_s) {
    return pnc::pnc_common::OpensslCli().VerifiesChallenge(certificate_der, challenge, r_s);
}

// Contract indexes run from 0 to 9. An index of 10 makes the getters return false and leave the
// caller's text as it was, which the preset "kept" shows.
TEST_F(ContractsCertificatesHandlerTest, IndexesAndContractTexts) {
    token.SeedContract(0);
    const auto handler = MakeHandler();
    EXPECT_TRUE(handler->ContractMemoryIdx_IsValid(9));
    EXPECT_FALSE(handler->ContractMemoryIdx_IsValid(10));

    std::string text = "kept";
    EXPECT_FALSE(handler->GetContract_Emaid(10, text));
    EXPECT_FALSE(handler->GetContract_SubjectCommonName(10, text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(handler->GetContract_Emaid(0, text));
    EXPECT_EQ(text, provisioning::TestPki::kContractEmaid);
}

TEST_F(ContractsCertificatesHandlerTest, VehicleOrPeRootMissingFollowsBothValidities) {
    const auto handler = MakeHandler();
    struct Step {
        const char* name;
        std::function<void()> change;
        bool vehicle_valid;
        bool missing;
    };
    // The steps are cumulative: each change acts on the token left by the previous one. The
    // missing flag is false only in the third step, with both vehicle credentials and a PE root
    // present. A V2G root does not stand in for the PE root, as the last step shows.
    const std::vector<Step> steps{
        {"neither", [] {}, false, true},
        {"a PE root only", [&] { SeedDistinctRoot(false, 2); }, false, true},
        {"vehicle and PE root", [&] { token.SeedVehicle(0); }, true, false},
        {"vehicle only", [&] { token.Remove("5_13", Botan::PKCS11::ObjectClass::Certificate); }, true, true},
        {"vehicle, only a V2G root", [&] { SeedDistinctRoot(true, 2); }, true, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The change goes straight to the token, so the handler is refreshed before its answers
        // are read.
        handler->SM_PNC_CCH_TriggerRefresh_AllCrtTypes();
        EXPECT_EQ(handler->SM_PNC_VehicleCrtAndKeyValid(), step.vehicle_valid);
        EXPECT_EQ(handler->SM_PNC_VehicleCrt_Or_CARootCrtPE_isMissing(), step.missing);
    }
}

TEST_F(ContractsCertificatesHandlerTest, TimerStopAndTimeoutClearTheSendMarksStartDoesNot) {
    SeedRoots();
    token.SeedContract(2);
    const auto handler = MakeHandler();
    // Sets both kinds of mark. With one contract seeded, marking it as sent leaves none available,
    // which the last check relies on. A failing ASSERT leaves only this lambda, not the test.
    const auto mark = [&] {
        ASSERT_TRUE(handler->MarkFirstCertificateToSend());
        ASSERT_TRUE(handler->CCrt_MarkTheFirstAvailableContract_Sent());
        ASSERT_FALSE(handler->CCrt_ExistContractsAvailableToSend());
    };
    const auto marked = [&] { return handler->ExistCertificateMarkedToSend(); };
    const auto contract_sent = [&] { return !handler->CCrt_ExistContractsAvailableToSend(); };

    mark();
    // Start comes first because it must keep the marks. Stop then clears them, so mark() has to
    // run again before Timeout can be seen to clear anything.
    handler->Update(EventType::E_AuthTimerEvent_Start);
    EXPECT_TRUE(marked());
    EXPECT_TRUE(contract_sent());
    handler->Update(EventType::E_AuthTimerEvent_Stop);
    EXPECT_FALSE(marked());
    EXPECT_FALSE(contract_sent());
    mark();
    handler->Update(EventType::E_AuthTimerEvent_Timeout);
    EXPECT_FALSE(marked());
    EXPECT_FALSE(contract_sent());

    // Registered with the timer subject: its Stop reaches the handler.
    mark();
    timer->StopTimer();
    EXPECT_FALSE(marked());
    EXPECT_FALSE(contract_sent());

    // With no timer subject there is nothing to observe, and registration reports this in the log.
    Handler without_timer(journaling_wrapper, credential_store, nullptr);
    without_timer.RegisterObserver();
    EXPECT_TRUE(capture.Contains("CContractsCertificatesHandler::RegisterObserver - FAILED"));
}

TEST_F(ContractsCertificatesHandlerTest, SubjectKeyIdentifierOfTheNewestOemRoot) {
    const auto handler = MakeHandler();
    std::vector<std::uint8_t> root_12;
    std::vector<std::uint8_t> root_13;
    ASSERT_TRUE(handler->Get_InitTrustAnchorCrt_by_KeyId(util::E_ITA_KEY_ID_OEMRootCACrt_1, root_12));
    ASSERT_TRUE(handler->Get_InitTrustAnchorCrt_by_KeyId(util::E_ITA_KEY_ID_OEMRootCACrt_2, root_13));
    EXPECT_EQ(root_13, token.Pki().Certificate(PkiRole::OemRootCa2).BER_encode());
    // If both roots had the same identifier, the cases below could not tell which one was read.
    ASSERT_NE(OpensslSubjectKeyIdentifier(root_12), OpensslSubjectKeyIdentifier(root_13));

    struct Case {
        const char* name;
        const char* removed;
        bool found;
        std::vector<std::uint8_t> root;
    };
    // Removals add up: the second case leaves only root 12, the third leaves none. The first case
    // removes nothing and so needs no refresh.
    const std::vector<Case> cases{
        {"12 and 13: 13", nullptr, true, root_13},
        {"12 only", "1_13", true, root_12},
        {"neither", "1_12", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removed) {
            token.Remove(c.removed, Botan::PKCS11::ObjectClass::Certificate);
            handler->SM_PNC_CCH_TriggerRefresh_InitialTrustAnchor();
        }
        std::string identifier;
        EXPECT_EQ(handler->GetOEMRootCACrt_SubjectKeyIdentifier(identifier), c.found);
        // OpenSSL is asked only when a root is expected; otherwise the identifier must still be
        // empty.
        EXPECT_EQ(identifier, c.found ? OpensslSubjectKeyIdentifier(c.root) : "");
    }
}

TEST_F(ContractsCertificatesHandlerTest, ChallengesSignedWithTheActiveContractKeyOrTheVehicleKey) {
    token.SeedContract(4);
    token.SeedVehicle(0);
    const auto handler = MakeHandler();
    std::vector<std::uint8_t> challenge(32);
    Botan::System_RNG().randomize(challenge.data(), challenge.size());

    std::vector<std::uint8_t> contract_der;
    // The certificate is fetched before the contract is marked as sent, since a sent contract no
    // longer counts as available. Marking it also precedes the check for an active key, which the
    // signing below needs.
    ASSERT_TRUE(handler->CCrt_GetFromFirstAvailableContr_ContractCertificate(contract_der));
    ASSERT_TRUE(handler->CCrt_MarkTheFirstAvailableContract_Sent());
    ASSERT_TRUE(handler->CCrt_ActiveKey_Available());
    std::vector<std::uint8_t> vehicle_der;
    ASSERT_TRUE(handler->VCrt_GetVehicleCertificate(vehicle_der));

    // Signing replaces the challenge in the buffer with the signature, so a copy is passed and the
    // original stays for verification.
    std::vector<std::uint8_t> signed_by_contract = challenge;
    ASSERT_TRUE(handler->SignChlg_SignTheCertificate(true, signed_by_contract));
    EXPECT_TRUE(OpensslVerifies(contract_der, challenge, signed_by_contract));
    // Checking against the other certificate as well shows that the flag picks the key: true for
    // the contract, false for the vehicle.
    EXPECT_FALSE(OpensslVerifies(vehicle_der, challenge, signed_by_contract));

    std::vector<std::uint8_t> signed_by_vehicle = challenge;
    ASSERT_TRUE(handler->SignChlg_SignTheCertificate(false, signed_by_vehicle));
    EXPECT_TRUE(OpensslVerifies(vehicle_der, challenge, signed_by_vehicle));
    EXPECT_FALSE(OpensslVerifies(contract_der, challenge, signed_by_vehicle));
}

TEST_F(ContractsCertificatesHandlerTest, EnvironmentOfARootCaCertificate) {
    const auto handler = MakeHandler();
    bool is_v2g = false;
    EXPECT_TRUE(handler->RetrieveCertificateEnvironmentType(Der(PkiRole::V2gRootCa), is_v2g));
    EXPECT_TRUE(capture.Contains("CContractsCertificatesHandler::RetrieveCertificateEnvironmentType SUCCESSFULLY"));
    // Four octets cannot hold a certificate, so the call must return false and write the failure
    // line.
    EXPECT_FALSE(handler->RetrieveCertificateEnvironmentType({0x30, 0x03, 0x02, 0x01}, is_v2g));
    EXPECT_TRUE(capture.Contains("CContractsCertificatesHandler::RetrieveCertificateEnvironmentType FAILED"));
}

}  // namespace
}  // namespace pnc::action_test
