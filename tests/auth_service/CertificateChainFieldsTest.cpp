/*
 * Runs the four certificate fields over a handler with a seeded token and checks each Get by its
 * error code, its exact bytes and the step it leaves behind. The token holds two contract chains,
 * in slots 2 and 5. A chain is fetched as moSub1, moSub2 and contract, where each answer moves the
 * state machine to the step that expects the next. The contract's answer also marks its slot as
 * sent, so the following moSub1 comes from the other slot. Because steps and marks carry over
 * between requests, the order of Gets within a test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "auth_service/CField_contractCertificates.h"
#include "auth_service/CField_moSub1CaCertificates.h"
#include "auth_service/CField_moSub2CaCertificates.h"
#include "auth_service/CField_vehicleCertificates.h"
#include "platform/pkcs11/ObjectClass.h"
#include "tests/auth_service/TokenFixture.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/CertificateIssuer.h"
#include "tools/pnc-provision/TestPki.h"

namespace {

using namespace pnc::auth_test;
using namespace pnc::pnc_service::pnc_auth;
using namespace std::chrono_literals;
using pnc::provisioning::CertificateIssuer;
using pnc::provisioning::PkiRole;
using pnc::test::EnterStep;
using pnc::test::Step;
using Bytes = std::vector<std::uint8_t>;

// What a Get answered: the error code and the certificate, when there is one.
struct ChainAnswer {
    // Stays -1 when the value is malformed or carries the wrong id, and so equals none of the
    // expected codes.
    int errorCode = -1;
    std::optional<Bytes> certificate;
    // Compares the full bytes, which is what tells a certificate of slot 2 from the same one of
    // slot 5.
    bool operator==(const ChainAnswer& other) const {
        return errorCode == other.errorCode && certificate == other.certificate;
    }
};

// GoogleTest finds this through the namespace of ChainAnswer and prints the size in place of the
// whole certificate. Two different certificates of equal length therefore look the same in a
// failure message.
void PrintTo(const ChainAnswer& answer, std::ostream* out) {
    *out << "{errorCode " << answer.errorCode << ", "
         << (answer.certificate ? std::to_string(answer.certificate->size()) + " bytes" : "no certificate") << "}";
}

// Accepts a value only if all 16 id bytes match: idByte first, then fifteen zeros. The certificate
// is copied whatever the code is, so one that came along with an error would also fail the
// comparison.
template <typename Value>
ChainAnswer AnswerOf(const Value& value, int idByte) {
    ChainAnswer answer;
    std::array<std::uint8_t, 16> id{};
    id[0] = static_cast<std::uint8_t>(idByte);
    if (value.size() == 1 && value.front().id == id && value.front().errorCode) {
        answer.errorCode = static_cast<int>(*value.front().errorCode);
        answer.certificate = value.front().certificate;
    }
    return answer;
}

constexpr int kOk = 0;
// Nothing to hand out: the certificate is missing, both contracts were sent, or the feature is
// off. The step does not move.
constexpr int kNotAvailable = 1;
// The Get came in a step that does not expect it. A running contract chain falls back to
// ESMAuthStep_contract_chain_started, while step 0 stays as it is.
constexpr int kSequenceError = 2;

class CertificateChainFields : public Token_fixture {
protected:
    CertificateChainFields() : Token_fixture(300ms) {}

    // Vehicle set 0, the test PKI's contract in slot 2 and a chain issued here in slot 5.
    void SetUp() override {
        token.SeedVehicle(0);
        token.SeedContract(2);
        const auto notBefore = pnc::pnc_common::CertificateFactory::Utc("200101000000Z");
        const auto notAfter = pnc::pnc_common::CertificateFactory::Utc("491231235959Z");
        // Each certificate is issued by the one before it, from the root down to the contract, so
        // slot 5 differs from slot 2 in all three parts.
        const auto moSub1 = certificates.Issue(
            PkiRole::MoRootCa, CertificateIssuer::Subject("Slot 5 MO Sub-CA 1", "MO"), true, notBefore, notAfter);
        const auto moSub2 = certificates.Issue(moSub1, CertificateIssuer::Subject("Slot 5 MO Sub-CA 2", "MO"), true,
                                               notBefore, notAfter);
        const auto contract =
            certificates.Issue(moSub2, CertificateIssuer::Subject("DEPNCS5CONTRACT5", ""), false, notBefore, notAfter);
        token.AddCertificate("5_35", moSub1.certificate);
        token.AddCertificate("5_45", moSub2.certificate);
        token.AddCertificate("5_55", contract.certificate, "DEPNCS5CONTRACT5");
        token.AddPrivateKey("5_65", *contract.key);
        slot5 = {moSub1.certificate.BER_encode(), moSub2.certificate.BER_encode(), contract.certificate.BER_encode()};
        slot2 = {Der(PkiRole::MoSubCa1), Der(PkiRole::MoSubCa2), Der(PkiRole::Contract)};

        // Comes after the seeding so that the handler starts with both chains on the token. A
        // later change to the token is followed by RefreshDataRef, as in the vehicle test.
        StartHandler();
        auto& skeleton = service.skeleton;
        moSub1Field = std::make_unique<CField_moSub1CaCertificates>(skeleton.moSub1CaCertificates, machine, handler);
        moSub2Field = std::make_unique<CField_moSub2CaCertificates>(skeleton.moSub2CaCertificates, machine, handler);
        contractField = std::make_unique<CField_contractCertificates>(skeleton.contractCertificates, machine, handler);
        vehicleField = std::make_unique<CField_vehicleCertificates>(skeleton.vehicleCertificates, machine, handler);
        // The casts are needed because a braced list in a range-for must have one element type,
        // and the four pointers differ.
        for (CFieldBase* field :
             {static_cast<CFieldBase*>(moSub1Field.get()), static_cast<CFieldBase*>(moSub2Field.get()),
              static_cast<CFieldBase*>(contractField.get()), static_cast<CFieldBase*>(vehicleField.get())}) {
            field->SetStateMachinePnc_Ref(pnc);
            field->Update();
        }
        service.Offer();
    }

    // 7 to 10 are the id bytes of the four fields. An answer from the wrong field gives error code
    // -1 even if its certificate is right.
    ChainAnswer GetMoSub1() { return AnswerOf(GetWithin(service.Proxy().moSub1CaCertificates.Get()), 7); }
    ChainAnswer GetMoSub2() { return AnswerOf(GetWithin(service.Proxy().moSub2CaCertificates.Get()), 8); }
    ChainAnswer GetContract() { return AnswerOf(GetWithin(service.Proxy().contractCertificates.Get()), 9); }
    ChainAnswer GetVehicle() { return AnswerOf(GetWithin(service.Proxy().vehicleCertificates.Get()), 10); }

    // The three certificates of a slot in chain order.
    struct Chain {
        Bytes moSub1, moSub2, contract;
    };
    // Served first; slot 5 follows once the contract of slot 2 has gone out.
    Chain slot2;
    Chain slot5;

    // Members of the derived fixture are destroyed before those of its base, so the fields go
    // before the service whose skeleton they were built on.
    std::unique_ptr<CField_moSub1CaCertificates> moSub1Field;
    std::unique_ptr<CField_moSub2CaCertificates> moSub2Field;
    std::unique_ptr<CField_contractCertificates> contractField;
    std::unique_ptr<CField_vehicleCertificates> vehicleField;
};

// One Get of the walk: the step before (checked), the request, the answer and the step after.
struct Walk_row {
    const char* name;
    Step before;
    std::function<ChainAnswer()> get;
    ChainAnswer answer;
    Step after;
};

// Takes the step as a function because it has to be read afresh on both sides of every Get. The
// rows build on each other: the step after one row is the step before the next.
void Walk(const std::vector<Walk_row>& rows, const std::function<Step()>& step) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A wrong starting step makes the remaining rows meaningless, so the walk ends here. The
        // assertion leaves only this function, and the calling test carries on after it.
        ASSERT_EQ(step(), row.before);
        EXPECT_EQ(row.get(), row.answer);
        EXPECT_EQ(step(), row.after);
    }
}

TEST_F(CertificateChainFields, TheChainsOfBothContractsOneAfterTheOther) {
    const auto now = [&] { return StepNow(); };
    Walk(
        {
            {"moSub1 of slot 2",
             Step::ESMAuthStep_waiting_any_msg,
             [&] { return GetMoSub1(); },
             {kOk, slot2.moSub1},
             Step::ESMAuthStep_expect_moSub2CaCertificates},
            {"moSub2 of slot 2",
             Step::ESMAuthStep_expect_moSub2CaCertificates,
             [&] { return GetMoSub2(); },
             {kOk, slot2.moSub2},
             Step::ESMAuthStep_expect_contractCertificates},
            {"contract of slot 2",
             Step::ESMAuthStep_expect_contractCertificates,
             [&] { return GetContract(); },
             {kOk, slot2.contract},
             Step::ESMAuthStep_waiting_any_msg},
        },
        now);
    // Slot 2 is now the active contract: its key signs.
    Bytes challenge(32, 0x42);
    // The call replaces its argument with the signature, so the challenge is copied first and kept
    // for the verification.
    Bytes signature = challenge;
    ASSERT_TRUE(handler->SignChlg_SignTheCertificate(true, signature));
    EXPECT_TRUE(pnc::pnc_common::OpensslCli().VerifiesChallenge(slot2.contract, challenge, signature));
    // The counter-check shows that the key of slot 2 signed, and not merely that some signature
    // was produced.
    EXPECT_FALSE(pnc::pnc_common::OpensslCli().VerifiesChallenge(slot5.contract, challenge, signature));

    // Slot 2 is marked as sent, so the same three requests now yield slot 5. In the last two rows
    // both slots are used up. The contract Get in step 0 then answers not available and not a
    // sequence error, so availability is decided before the sequence.
    Walk(
        {
            {"moSub1 of slot 5",
             Step::ESMAuthStep_waiting_any_msg,
             [&] { return GetMoSub1(); },
             {kOk, slot5.moSub1},
             Step::ESMAuthStep_expect_moSub2CaCertificates},
            {"moSub2 of slot 5",
             Step::ESMAuthStep_expect_moSub2CaCertificates,
             [&] { return GetMoSub2(); },
             {kOk, slot5.moSub2},
             Step::ESMAuthStep_expect_contractCertificates},
            {"contract of slot 5",
             Step::ESMAuthStep_expect_contractCertificates,
             [&] { return GetContract(); },
             {kOk, slot5.contract},
             Step::ESMAuthStep_waiting_any_msg},
            {"both sent: moSub1",
             Step::ESMAuthStep_waiting_any_msg,
             [&] { return GetMoSub1(); },
             {kNotAvailable, {}},
             Step::ESMAuthStep_waiting_any_msg},
            {"both sent: contract",
             Step::ESMAuthStep_waiting_any_msg,
             [&] { return GetContract(); },
             {kNotAvailable, {}},
             Step::ESMAuthStep_waiting_any_msg},
        },
        now);
}

// Two wrong requests break a chain and one comes before any chain has begun. The restart in step 3
// gets moSub1 of slot 2 again, because the contract of that slot never went out and the slot was
// not marked as sent.
TEST_F(CertificateChainFields, OutOfSequenceFallsBackAndTheChainRestarts) {
    Walk(
        {
            {"moSub2 in step 0",
             Step::ESMAuthStep_waiting_any_msg,
             [&] { return GetMoSub2(); },
             {kSequenceError, {}},
             Step::ESMAuthStep_waiting_any_msg},
            {"moSub1",
             Step::ESMAuthStep_waiting_any_msg,
             [&] { return GetMoSub1(); },
             {kOk, slot2.moSub1},
             Step::ESMAuthStep_expect_moSub2CaCertificates},
            {"contract in step 4",
             Step::ESMAuthStep_expect_moSub2CaCertificates,
             [&] { return GetContract(); },
             {kSequenceError, {}},
             Step::ESMAuthStep_contract_chain_started},
            {"moSub1 in step 3 restarts",
             Step::ESMAuthStep_contract_chain_started,
             [&] { return GetMoSub1(); },
             {kOk, slot2.moSub1},
             Step::ESMAuthStep_expect_moSub2CaCertificates},
            {"vehicle in step 4",
             Step::ESMAuthStep_expect_moSub2CaCertificates,
             [&] { return GetVehicle(); },
             {kSequenceError, {}},
             Step::ESMAuthStep_contract_chain_started},
        },
        [&] { return StepNow(); });
    // The errors are moSub2 in step 0, contract in step 4 and vehicle in step 4, so 3 + 2 * 2 = 7.
    EXPECT_EQ(ReportBlocks(capture), 7u) << "three sequence errors, and the two events of moSub1 twice";
}

// With the feature off, availability again wins over the sequence: moSub2 in step 0 would
// otherwise be a sequence error. The vehicle certificate is left out because it is answered even
// then, as the next test shows.
TEST_F(CertificateChainFields, FeatureOffAnswersNotAvailableInEveryStep) {
    pnc->SetActive(false);
    for (const Step step : {Step::ESMAuthStep_waiting_any_msg, Step::ESMAuthStep_tls_root_ca_started,
                            Step::ESMAuthStep_contract_chain_started, Step::ESMAuthStep_expect_moSub2CaCertificates,
                            Step::ESMAuthStep_expect_contractCertificates}) {
        SCOPED_TRACE(static_cast<int>(step));
        machine->ResetAuthenticationStateMachine();
        EnterStep(*machine, step);
        // Drops what entering the step logged, so the zero below speaks for the three Gets alone.
        capture.Clear();
        EXPECT_EQ(GetMoSub1(), (ChainAnswer{kNotAvailable, {}}));
        EXPECT_EQ(GetMoSub2(), (ChainAnswer{kNotAvailable, {}}));
        EXPECT_EQ(GetContract(), (ChainAnswer{kNotAvailable, {}}));
        EXPECT_EQ(ReportBlocks(capture), 0u);
        EXPECT_EQ(StepNow(), step);
    }
}

TEST_F(CertificateChainFields, VehicleCertificateWhileNoSequenceRuns) {
    const Bytes vehicle = Der(PkiRole::Vehicle);
    for (const bool active : {true, false}) {
        pnc->SetActive(active);
        EXPECT_EQ(GetVehicle(), (ChainAnswer{kOk, vehicle})) << "active " << active;
        EXPECT_EQ(StepNow(), Step::ESMAuthStep_waiting_any_msg);
    }
    // The loop above ended with the feature off and it stays off here. Unlike the contract chain's
    // fields, the vehicle field thus still reports a sequence error in that state.
    for (const Step step : {Step::ESMAuthStep_contract_chain_started, Step::ESMAuthStep_expect_moSub2CaCertificates,
                            Step::ESMAuthStep_expect_contractCertificates}) {
        machine->ResetAuthenticationStateMachine();
        EnterStep(*machine, step);
        EXPECT_EQ(GetVehicle(), (ChainAnswer{kSequenceError, {}}));
        EXPECT_EQ(StepNow(), Step::ESMAuthStep_contract_chain_started);
    }
    // The last pass left the machine in ESMAuthStep_contract_chain_started, where the Get would
    // answer a sequence error and hide the missing certificate.
    machine->ResetAuthenticationStateMachine();
    // Requiring exactly one removed object makes sure the label matched; otherwise the certificate
    // would still be there and the final check would fail for an unclear reason.
    ASSERT_EQ(token.Remove("5_70", Botan::PKCS11::ObjectClass::Certificate), 1u);
    handler->RefreshDataRef();
    EXPECT_EQ(GetVehicle(), (ChainAnswer{kNotAvailable, {}}));
}

// Three Gets complete slot 2 and mark it as sent, and the fourth opens the chain of slot 5 and
// leaves it unfinished. The timeout must then do two things: end that open chain by returning to
// step 0, and forget the mark on slot 2.
TEST_F(CertificateChainFields, ATimeoutClearsTheSentMarks) {
    EXPECT_EQ(GetMoSub1().certificate, slot2.moSub1);
    EXPECT_EQ(GetMoSub2().certificate, slot2.moSub2);
    EXPECT_EQ(GetContract().certificate, slot2.contract);
    EXPECT_EQ(GetMoSub1().certificate, slot5.moSub1) << "slot 2 was sent";
    timer->StartTimer();
    // The timeout arrives some time after StartTimer returns, so the test polls the log for the
    // notification before it looks at the step.
    EXPECT_TRUE(pnc::test::Eventually([&] {
        return capture.Contains(
            "CStateMachineAuthentication::Update(): NOTIFICATION from TimerSubject on [E_AuthTimerEvent_Timeout] event "
            "type");
    }));
    EXPECT_EQ(StepNow(), Step::ESMAuthStep_waiting_any_msg);
    // Had the mark survived, this would be moSub1 of slot 5, as it was before the timeout.
    EXPECT_EQ(GetMoSub1(), (ChainAnswer{kOk, slot2.moSub1})) << "the next chain starts again at slot 2";
}

}  // namespace
