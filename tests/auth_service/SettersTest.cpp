/*
 * Follows single requests through the two setters: the answer to the proxy, the worker's log
 * report, the push the adapter prints and, for root certificates, the call to the registered
 * callback. SetChallenge and SetReport return after the worker has logged its data sent line, so
 * the log can be checked right after them. NextPush takes one line per call from the adapter, so a
 * test has to read its pushes in the order of its sets. Tests also place the state machine in a
 * chosen step to tell a sequence error from invalid input.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/auth_service/SetterFixture.h"
#include "tests/crypto/OpensslCli.h"

namespace {

using namespace pnc::auth_test;
using namespace std::chrono_literals;
using pnc::pnc_service::pnc_auth_timer::IAuthenticationTimerObserver;
using pnc::provisioning::PkiRole;
using pnc::test::EnterStep;
using pnc::test::Eventually;
using pnc::test::Step;
using Bytes = std::vector<std::uint8_t>;
using Challenges = PlugAndChargeAuth::signChallenges::FieldType;
using Reports = PlugAndChargeAuth::reportUnknownRootCertificates::FieldType;

// Prefixes of the fields' log lines, which must match letter for letter. SetAndAwaitReport builds
// the lines it waits for from kReport and kUnknown, so a mismatch there makes each set run into
// the wait's limit.
const std::string kReport = "CField_signChallenges::FieldSetterHandle() SingChallenge process report -> ";
const std::string kInput = "CField_signChallenges::FieldSetterHandle() input data to sign: ";
const std::string kUnknown = "CField_reportUnknownRootCertificates::ProcessUnknownRootCertificateReceived -> ";

// The type is a plain int so that a test can send numbers such as 5 as well as 0 and 1. An empty
// optional leaves the member unset, which is not the same case as empty data.
Challenges Challenge(std::optional<int> type, std::optional<Bytes> data) {
    DT_signChallenges_struct element;
    if (type) {
        element.signatureType = static_cast<DT_PlugAndChargeAuth_signChallenges_signatureType>(*type);
    }
    element.data = std::move(data);
    return {element};
}

// Distinct neighbouring bytes make a signature over shifted or shortened data fail to verify.
// Values wrap after 255, though the sizes used here stay far below that.
Bytes Counting(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

// Notes the timer's events.
class SetterTimerRecorder : public IAuthenticationTimerObserver {
public:
    // Whatever is not a start is noted as a stop; this holds because SetUp registers the recorder
    // for these two events only.
    void Update(EAuthTimerEventType event) override {
        journal.Add(event == EAuthTimerEventType::E_AuthTimerEvent_Start ? "start" : "stop");
    }
    pnc::test::Journal journal;
};

// Adds a recorder of timer events and the waiting setters to the fixture. The recorder is
// registered before a test body runs, so a StartTimer in the test is already noted.
class Setters : public Setter_fixture {
protected:
    void SetUp() override {
        Setter_fixture::SetUp();
        for (const auto event : {IAuthenticationTimerObserver::EAuthTimerEventType::E_AuthTimerEvent_Start,
                                 IAuthenticationTimerObserver::EAuthTimerEventType::E_AuthTimerEvent_Stop}) {
            timer->RegisterObserver(event, recorder);
        }
    }

    void SetChallenge(const Challenges& request) {
        SetAndAwaitReport(service.Proxy().signChallenges, request, kReport);
    }
    void SetReport(const Reports& request) {
        SetAndAwaitReport(service.Proxy().reportUnknownRootCertificates, request, kUnknown);
    }
    // Sets the field: the answer is the request; then waits for the worker's report, whose lines begin
    // with `report`.
    template <typename Field>
    void SetAndAwaitReport(Field& field, const typename Field::FieldType& request, const std::string& report) {
        // Both outcomes count, so a failed push ends the wait as well and the test can go on to
        // check it.
        const auto reports = [&] {
            return capture.Count(report + "data sent: SUCCESSFULLY") + capture.Count(report + "data sent: FAILED");
        };
        // Counted before the set, because the worker may report before the answer is read.
        // Comparing with the earlier count lets a test set several times without clearing capture:
        // a third set waits for the count to pass 2.
        const std::size_t reportsBefore = reports();
        EXPECT_EQ(GetWithin(field.Set(request)), request);
        EXPECT_TRUE(Eventually([&] { return reports() > reportsBefore; }));
    }

    std::shared_ptr<SetterTimerRecorder> recorder = std::make_shared<SetterTimerRecorder>();
};

TEST_F(Setters, AVehicleSignatureEndsTheAuthentication) {
    auto adapter = StartAdapter();
    timer->StartTimer();
    // 64 bytes is the largest challenge accepted here; the next test shows 65 refused.
    const Bytes challenge = Counting(64);
    SetChallenge(Challenge(0, challenge));
    const auto push = NextPush(*adapter, "signChallenges");
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->id, 12);
    EXPECT_EQ(push->code, 0);
    ASSERT_TRUE(push->data.has_value());
    const Bytes signature = *push->data;
    EXPECT_EQ(signature.size(), 64u);
    // Verified outside the code under test, with the OpenSSL command line and the vehicle
    // certificate.
    EXPECT_TRUE(pnc::pnc_common::OpensslCli().VerifiesChallenge(Der(PkiRole::Vehicle), challenge, signature));
    EXPECT_EQ(recorder->journal.Entries(), (std::vector<std::string>{"start", "stop"})) << "the timer was stopped";
    EXPECT_EQ(StepNow(), Step::ESMAuthStep_waiting_any_msg);
    for (const char* line :
         {"proxy client: VALID", "input_data: VALID", "data signed: SUCCESSFULLY", "data sent: SUCCESSFULLY"}) {
        EXPECT_TRUE(capture.Contains(kReport + line)) << line;
    }
}

// Each row is pushed as code 1 without data. No report block appears, since bad input is kept
// apart from a sequence error.
TEST_F(Setters, InvalidChallengesPushAFailureAndSendNoEvent) {
    auto adapter = StartAdapter();
    const std::vector<std::pair<const char*, Challenges>> rows{
        {"65 bytes", Challenge(0, Counting(65))},
        {"empty data", Challenge(0, Bytes{})},
        {"no data", Challenge(0, std::nullopt)},
        {"no signature type", Challenge(std::nullopt, Counting(8))},
    };
    for (const auto& [name, request] : rows) {
        SCOPED_TRACE(name);
        // Without this, the lines of an earlier row would satisfy the Contains checks of the next.
        capture.Clear();
        SetChallenge(request);
        const auto push = NextPush(*adapter, "signChallenges");
        ASSERT_TRUE(push.has_value());
        EXPECT_EQ(push->code, 1);
        EXPECT_FALSE(push->data.has_value());
        EXPECT_TRUE(capture.Contains(kInput + "NOT VALID DATA"));
        EXPECT_TRUE(capture.Contains(kReport + "input_data: NOT VALID"));
        EXPECT_EQ(ReportBlocks(capture), 0u);
    }
}

// Three sets against one adapter: type 1 while inactive is refused, type 0 while inactive still
// works, and type 5 while active is signed with the contract key.
TEST_F(Setters, TheContractKeyOnlyWhilePlugAndChargeIsActive) {
    auto adapter = StartAdapter();
    const Bytes challenge = Counting(32);
    pnc->SetActive(false);
    SetChallenge(Challenge(1, challenge));
    EXPECT_TRUE(capture.Contains(
        "CField_signChallenges::FieldSetterHandle() - Public Sign.Type & PnC Not Active CONFLICT - Req: QUORIX-46002"));
    auto push = NextPush(*adapter, "signChallenges");
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->code, 1);

    SetChallenge(Challenge(0, challenge));
    push = NextPush(*adapter, "signChallenges");
    ASSERT_TRUE(push && push->data);
    EXPECT_EQ(push->code, 0);
    EXPECT_TRUE(pnc::pnc_common::OpensslCli().VerifiesChallenge(Der(PkiRole::Vehicle), challenge, *push->data))
        << "type 0 signs with the vehicle key while inactive";

    pnc->SetActive(true);
    // The contract key can only be used once a contract is active, so this has to precede the set.
    ASSERT_TRUE(handler->CCrt_MarkTheFirstAvailableContract_Sent()) << "slot 2 becomes the active contract";
    SetChallenge(Challenge(5, challenge));
    push = NextPush(*adapter, "signChallenges");
    ASSERT_TRUE(push && push->data);
    EXPECT_EQ(push->code, 0);
    EXPECT_TRUE(pnc::pnc_common::OpensslCli().VerifiesChallenge(Der(PkiRole::Contract), challenge, *push->data));
}

TEST_F(Setters, OutOfSequenceOnlyAValidChallengeIsASequenceError) {
    auto adapter = StartAdapter();
    for (const bool valid : {true, false}) {
        SCOPED_TRACE(valid);
        // The valid round moves the machine on, so each round starts again from the same step.
        machine->ResetAuthenticationStateMachine();
        EnterStep(*machine, Step::ESMAuthStep_expect_udpDataLinkAcknowledgments);
        capture.Clear();
        // 16 bytes give one report block and a move to tls_root_ca_started; 65 bytes give none and
        // leave the step alone. The push carries code 1 in both cases, so only the log and the
        // step tell them apart.
        SetChallenge(Challenge(0, Counting(valid ? 16 : 65)));
        const auto push = NextPush(*adapter, "signChallenges");
        ASSERT_TRUE(push.has_value());
        EXPECT_EQ(push->code, 1);
        EXPECT_EQ(ReportBlocks(capture), valid ? 1u : 0u);
        EXPECT_EQ(StepNow(),
                  valid ? Step::ESMAuthStep_tls_root_ca_started : Step::ESMAuthStep_expect_udpDataLinkAcknowledgments);
    }
}

TEST_F(Setters, OnlyTheFirstElementIsSignedAndBothComeBack) {
    auto adapter = StartAdapter();
    Challenges request = Challenge(0, Counting(20));
    // The second element asks for another key over other data, so signing it by mistake would fail
    // the check below.
    request.push_back(Challenge(1, Bytes{0xff}).front());
    SetChallenge(request);
    const auto push = NextPush(*adapter, "signChallenges");
    // NextPush fills data only when the pushed value has exactly one element, so this also shows
    // that the second one got no result.
    ASSERT_TRUE(push && push->data);
    EXPECT_TRUE(pnc::pnc_common::OpensslCli().VerifiesChallenge(Der(PkiRole::Vehicle), Counting(20), *push->data));
    EXPECT_EQ(GetWithin(service.Proxy().signChallenges.Get()), request) << "a Get answers the last request";
}

// Signing succeeds and only the adapter's answer is an error, so the stop of the timer depends on
// the push being accepted, not on the signature.
TEST_F(Setters, ARefusedPushKeepsTheAuthenticationOpen) {
    auto adapter = StartAdapter({"--answer", "error"});
    timer->StartTimer();
    SetChallenge(Challenge(0, Counting(32)));
    EXPECT_TRUE(capture.Contains(kReport + "data signed: SUCCESSFULLY"));
    EXPECT_TRUE(capture.Contains(kReport + "data sent: FAILED"));
    EXPECT_EQ(recorder->journal.Entries(), std::vector<std::string>{"start"}) << "no stop: the timer keeps running";
}

TEST_F(Setters, WithoutAnAdapterClientNothingIsPushed) {
    auto adapter = StartAdapter();
    EXPECT_EQ(GetWithin(service.Proxy().signChallenges.Get()), Challenges(1)) << "the value of Update";
    {
        // A field the provider never gave the client; it takes over the skeleton field's handlers.
        pnc::pnc_service::pnc_auth::CField_signChallenges unwired(service.skeleton.signChallenges, machine, handler);
        // SetClientConnector is left out on purpose; the challenge itself is valid, yet it is
        // logged as NOT VALID DATA.
        unwired.SetStateMachinePnc_Ref(pnc);
        SetChallenge(Challenge(0, Counting(32)));
        // TearDown stops only the fixture's own two fields, so this one is stopped before it goes
        // out of scope.
        unwired.StopFieldThreads();
    }
    EXPECT_TRUE(capture.Contains(kInput + "NOT VALID DATA"));
    EXPECT_TRUE(capture.Contains(kReport + "proxy client: NULL"));
    EXPECT_EQ(NextPush(*adapter, "signChallenges", 300ms), std::nullopt);
}

Reports Report(std::optional<Bytes> certificate, std::optional<Bytes> evseId) {
    DT_reportUnknownRootCertificates_struct element;
    element.certificate = std::move(certificate);
    element.evseId = std::move(evseId);
    return {element};
}

// Each row gives a report, the code pushed for it, the outcomes logged in order and the text the
// callback should have noted. An empty text means that the callback must not be called.
TEST_F(Setters, UnknownRootCertificatesAreClassifiedAndForwarded) {
    auto adapter = StartAdapter();
    EXPECT_EQ(GetWithin(service.Proxy().reportUnknownRootCertificates.Get()), Reports(1));
    const Bytes evse{'D', 'E', '*', 'P', 'N', 'C', '*', 'E', '1'};
    struct Row {
        const char* name;
        Reports request;
        int responseCode;
        std::vector<std::string> lines;
        std::string forwarded;
    };
    // The limit lies between 800 and 801 bytes: the first passes the input check and fails on
    // decoding, the second is refused as NOT VALID. The rows refused that way still log V2G.
    const std::vector<Row> rows{
        {"CPO Sub-CA 1",
         Report(Der(PkiRole::CpoSubCa1), evse),
         0,
         {"VALID", "VALID", "SUCCESSFULLY", "V2G", "SUCCESSFULLY"},
         "DE*PNC*E1 " + std::to_string(Der(PkiRole::CpoSubCa1).size()) + " V2G"},
        {"V2G Root CA",
         Report(Der(PkiRole::V2gRootCa), evse),
         0,
         {"VALID", "VALID", "SUCCESSFULLY", "PE", "SUCCESSFULLY"},
         "DE*PNC*E1 " + std::to_string(Der(PkiRole::V2gRootCa).size()) + " PE"},
        // The handler clears the V2G flag before it fails to decode.
        {"800 bytes that are no certificate",
         Report(Bytes(800, 0x55), evse),
         1,
         {"VALID", "VALID", "FAILED", "PE", "SUCCESSFULLY"},
         ""},
        {"801 bytes", Report(Bytes(801, 0x55), evse), 1, {"VALID", "NOT VALID", "FAILED", "V2G", "SUCCESSFULLY"}, ""},
        {"empty evseId",
         Report(Der(PkiRole::CpoSubCa1), Bytes{}),
         1,
         {"VALID", "NOT VALID", "FAILED", "V2G", "SUCCESSFULLY"},
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        capture.Clear();
        // capture.Clear() does not empty this journal, so a new entry shows only against the
        // earlier size.
        const auto forwardedBefore = forwarded.Entries().size();
        SetReport(row.request);
        const auto push = NextPush(*adapter, "reportUnknownRootCertificates");
        ASSERT_TRUE(push.has_value());
        EXPECT_EQ(push->id, 11);
        EXPECT_EQ(push->code, row.responseCode);
        std::vector<std::string> lines;
        for (const auto& line : capture.Lines()) {
            if (line.text.rfind(kUnknown, 0) == 0) {
                // Keeps what follows the first colon and space, so a line ending in "data sent:
                // SUCCESSFULLY" becomes "SUCCESSFULLY". The double colon in the prefix has no
                // space after it and is not hit.
                lines.push_back(line.text.substr(line.text.find(": ") + 2));
            }
        }
        EXPECT_EQ(lines, row.lines);
        const auto entries = forwarded.Entries();
        EXPECT_EQ(entries.size(), forwardedBefore + (row.forwarded.empty() ? 0 : 1));
        if (!row.forwarded.empty() && !entries.empty()) {
            EXPECT_EQ(entries.back(), row.forwarded);
        }
        EXPECT_EQ(ReportBlocks(capture), 0u);
    }
    // The last row was refused with code 1, and a Get still answers with it: the field keeps the
    // request whatever its outcome.
    EXPECT_EQ(GetWithin(service.Proxy().reportUnknownRootCertificates.Get()), rows.back().request);
}

// An invalid report leaves the running sequence untouched, while a valid one counts as out of
// place: it moves the step, is pushed with code 1 and does not reach the callback.
TEST_F(Setters, AReportDuringASequence) {
    auto adapter = StartAdapter();
    EnterStep(*machine, Step::ESMAuthStep_expect_moSub2CaCertificates);
    SetReport(Report(Bytes(801, 0x55), Bytes{'E'}));
    EXPECT_EQ(ReportBlocks(capture), 0u) << "an invalid report is no sequence error";
    EXPECT_EQ(StepNow(), Step::ESMAuthStep_expect_moSub2CaCertificates);
    // Takes the first push off the adapter's output, so that the NextPush further down decodes the
    // second one.
    ASSERT_TRUE(NextPush(*adapter, "reportUnknownRootCertificates").has_value());

    SetReport(Report(Der(PkiRole::CpoSubCa1), Bytes{'E'}));
    // capture is not cleared in between, so this one block belongs to the second report.
    EXPECT_EQ(ReportBlocks(capture), 1u);
    EXPECT_EQ(StepNow(), Step::ESMAuthStep_contract_chain_started);
    const auto push = NextPush(*adapter, "reportUnknownRootCertificates");
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->code, 1);
    EXPECT_TRUE(forwarded.Entries().empty());
}

}  // namespace
