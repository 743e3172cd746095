/*
 * Walks the handover of root certificates through the three fields that share it. A read of the
 * information marks the first valid certificate and starts the timer, a read of the certificate
 * provides the marked one, and an acknowledgment naming its position moves the mark on. The fields
 * share one state machine and one certificate handler, so a call on one changes what the next
 * returns. The tests therefore depend on the order of their calls, and most begin with the
 * information. They check the replies, the step, the logged reports and the timer events.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth_service/CField_tlsRootCaCertificateInformations.h"
#include "auth_service/CField_tlsRootCaCertificates.h"
#include "auth_service/CField_udpDataLinkAcknowledgments.h"
#include "tests/auth_service/TokenFixture.h"
#include "tests/common/Journal.h"
#include "tests/crypto/OpensslCli.h"
#include "tests/platform/com/Bytes.h"

namespace {

using namespace pnc::auth_test;
using namespace pnc::pnc_service::pnc_auth;
using namespace std::chrono_literals;
using pnc::pnc_service::pnc_auth_timer::IAuthenticationTimerObserver;
using pnc::provisioning::PkiRole;
using pnc::test::EnterStep;
using pnc::test::Step;
using pnc::test_service::Hex;
using pnc::test_service::ToHex;
using Bytes = std::vector<std::uint8_t>;
using Acknowledgments = PlugAndChargeAuth::udpDataLinkAcknowledgments::FieldType;

// A certificate record as seen: position (-1 absent), transfered flag (-1 absent), certificate.
struct Record {
    int index = -1;
    int transfered = -1;
    std::optional<Bytes> certificate;
    // Absent and empty certificates differ, because the optional itself is compared.
    bool operator==(const Record& other) const {
        return index == other.index && transfered == other.transfered && certificate == other.certificate;
    }
};

// GoogleTest finds this by its name when a comparison fails; it prints the size of the certificate
// in place of its bytes.
void PrintTo(const Record& record, std::ostream* out) {
    *out << "{" << record.index << ", " << record.transfered << ", "
         << (record.certificate ? std::to_string(record.certificate->size()) + " bytes" : "no certificate") << "}";
}

// Position 0 names no slot. The flag tells the two replies apart: 1 when nothing is left to send,
// 0 when the request is refused.
const Record kNothingToSend{0, 1, std::nullopt};
const Record kRefusal{0, 0, std::nullopt};

// What `openssl x509 -noout -fingerprint -sha1` says of a DER certificate, as bytes.
Bytes OpensslFingerprint(const Bytes& der) {
    const pnc::pnc_common::OpensslCli openssl;
    openssl.Write("root.der", der);
    const auto result = openssl.Run("x509 -inform DER -in root.der -noout -fingerprint -sha1");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // The fingerprint follows the equals sign in the output; as bytes it is the 20 of a SHA-1
    // hash.
    return Hex(result.output.substr(result.output.find('=') + 1));
}

Acknowledgments Acknowledge(std::optional<Bytes> bytes) {
    // No value leaves the member out, while an empty vector sends it with no bytes; the tests use
    // both.
    DT_udpDataLinkAcknowledgments_struct element;
    element.acknowledgment = std::move(bytes);
    return {element};
}

// Notes the timer's events.
class RootCaTimerRecorder : public IAuthenticationTimerObserver {
public:
    void Update(EAuthTimerEventType event) override {
        // Stop and timeout share one text, so a test that means one of them has to rule out the
        // other by its own steps.
        journal.Add(event == EAuthTimerEventType::E_AuthTimerEvent_Start ? "start" : "stop or timeout");
    }
    pnc::test::Journal journal;
};

class RootCaExchange : public Token_fixture {
protected:
    // The default is long enough that the timer does not expire in the middle of a test; the tests
    // about expiry pass a short one.
    explicit RootCaExchange(std::chrono::milliseconds timeout = 30s) : Token_fixture(timeout) {}

    // V2G slot 1: the V2G Root CA, V2G slot 3: the MO Root CA, PE slot 2: the OEM Root CA 2.
    void SeedRoots() {
        // The first argument selects V2G or PE and the second is the slot counted from 0. Slots 1
        // and 3 give the V2G mask 1 + 4 = 5, and slot 2 gives the PE mask 2.
        token.SeedRootCertificate(true, 0, token.Pki().Certificate(PkiRole::V2gRootCa));
        token.SeedRootCertificate(true, 2, token.Pki().Certificate(PkiRole::MoRootCa));
        token.SeedRootCertificate(false, 1, token.Pki().Certificate(PkiRole::OemRootCa2));
    }

    void Start(bool withHandler = true) {
        // Comes first, as the fields below are given the handler. Tests seed the token and set the
        // time before they call Start.
        StartHandler();
        // Only the information field can go without a handler; the other two get the real one in
        // either case.
        const auto fieldHandler = withHandler ? handler : nullptr;
        auto& skeleton = service.skeleton;
        information = std::make_unique<CField_tlsRootCaCertificateInformations>(
            skeleton.tlsRootCaCertificateInformations, machine, fieldHandler);
        certificates = std::make_unique<CField_tlsRootCaCertificates>(skeleton.tlsRootCaCertificates, machine, handler);
        acknowledgments =
            std::make_unique<CField_udpDataLinkAcknowledgments>(skeleton.udpDataLinkAcknowledgments, machine, handler);
        information->Update();
        certificates->Update();
        acknowledgments->Update();
        // The recorder is in place before the service is offered, so the start caused by the first
        // request is noted too.
        for (const auto event : {IAuthenticationTimerObserver::EAuthTimerEventType::E_AuthTimerEvent_Start,
                                 IAuthenticationTimerObserver::EAuthTimerEventType::E_AuthTimerEvent_Stop,
                                 IAuthenticationTimerObserver::EAuthTimerEventType::E_AuthTimerEvent_Timeout}) {
            timer->RegisterObserver(event, recorder);
        }
        service.Offer();
    }

    PlugAndChargeAuth::tlsRootCaCertificateInformations::FieldType Information() {
        return GetWithin(service.Proxy().tlsRootCaCertificateInformations.Get());
    }
    Record Certificate() {
        const auto value = GetWithin(service.Proxy().tlsRootCaCertificates.Get());
        Record record;
        // A reply that does not have exactly one element leaves the record at its defaults, which
        // match none of the expected records.
        if (value.size() == 1) {
            const auto& element = value.front();
            record.index = element.indexOfRootCaSlot ? static_cast<int>(*element.indexOfRootCaSlot) : -1;
            record.transfered = element.allTlsRootCaCertificatesTransfered
                                    ? static_cast<int>(*element.allTlsRootCaCertificatesTransfered)
                                    : -1;
            record.certificate = element.certificate;
        }
        return record;
    }
    // Every Set is answered with one element without members.
    void Set(const Acknowledgments& request) {
        EXPECT_EQ(GetWithin(service.Proxy().udpDataLinkAcknowledgments.Set(request)), Acknowledgments(1));
    }

    std::shared_ptr<RootCaTimerRecorder> recorder = std::make_shared<RootCaTimerRecorder>();
    std::unique_ptr<CField_tlsRootCaCertificateInformations> information;
    std::unique_ptr<CField_tlsRootCaCertificates> certificates;
    std::unique_ptr<CField_udpDataLinkAcknowledgments> acknowledgments;
};

// The plain course of the exchange, from the information to the last acknowledgment and one read
// beyond it.
TEST_F(RootCaExchange, TheWalkThroughEveryValidRootCa) {
    SeedRoots();
    Start();
    const Bytes v2g1 = Der(PkiRole::V2gRootCa);
    const Bytes v2g3 = Der(PkiRole::MoRootCa);
    const Bytes pe2 = Der(PkiRole::OemRootCa2);

    // The information reply byte for byte: masks 5 and 2, three fingerprints, seven hashes present and empty.
    const std::string empty = "00000000";
    // The second length covers the members: 22 bytes for the id with its tag and length, 3 for
    // each mask, 6 for the tag and length of each of ten hashes and 20 for each of three
    // fingerprints, 148 or 0x94 together. The first adds the 4 bytes of the second length, 152 or
    // 0x98.
    const std::string expected =
        "00000098"
        "00000094"
        "7000"
        "00000010"
        "06" +
        std::string(30, '0') +
        "0001"
        "05"
        "0002"
        "02"
        "7003"
        "00000014" +
        ToHex(OpensslFingerprint(v2g1)) + "7004" + empty +
        "7005"
        "00000014" +
        ToHex(OpensslFingerprint(v2g3)) + "7006" + empty + "7007" + empty + "7008" + empty +
        "7009"
        "00000014" +
        ToHex(OpensslFingerprint(pe2)) + "700a" + empty + "700b" + empty + "700c" + empty;
    // This raw read also begins the exchange, so the test makes no separate information request.
    // Both sides pass through ToHex to get the same spacing.
    EXPECT_EQ(ToHex(CallRaw(PlugAndChargeAuth::tlsRootCaCertificateInformations::Get::method_id)),
              ToHex(Hex(expected)));
    EXPECT_EQ(StepNow(), Step::ESMAuthStep_waiting_any_msg);

    struct Row {
        Record record;
        std::uint8_t acknowledgment;
    };
    // PE slots follow the five V2G slots, so PE slot 2 is position 5 + 2 = 7. The transfered flag
    // is 1 on this last certificate alone.
    const Row rows[] = {{{1, 0, v2g1}, 1}, {{3, 0, v2g3}, 3}, {{7, 1, pe2}, 7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record.index);
        EXPECT_EQ(Certificate(), row.record);
        // Providing a certificate makes the machine expect its acknowledgment; the matching one
        // returns it to waiting, with one report.
        EXPECT_EQ(StepNow(), Step::ESMAuthStep_expect_udpDataLinkAcknowledgments);
        ara::log::CaptureSink log;
        Set(Acknowledge(Bytes{row.acknowledgment}));
        EXPECT_EQ(ReportBlocks(log), 1u);
        EXPECT_EQ(StepNow(), Step::ESMAuthStep_waiting_any_msg);
    }
    ara::log::CaptureSink log;
    // With nothing marked the read leaves the step alone and reports nothing.
    EXPECT_EQ(Certificate(), kNothingToSend);
    EXPECT_EQ(ReportBlocks(log), 0u);
    EXPECT_EQ(StepNow(), Step::ESMAuthStep_waiting_any_msg);
}

TEST_F(RootCaExchange, TheDumpWritesTheRecordMemberByMember) {
    SeedRoots();
    Start();
    // The dump shows the record last sent, so one has to be sent first.
    Information();
    // Drops what the start and the request logged, so that the line count below is the dump's own.
    capture.Clear();
    information->Dump_data_sent_unit_test();
    std::vector<std::string> lines;
    for (const auto& line : capture.Lines()) {
        lines.push_back(line.text);
    }
    const std::string prefix = "CField_tlsRootCaCertificateInformations::Dump: ";
    ASSERT_EQ(lines.size(), 15u) << "two rules, id, two masks and ten hashes";
    EXPECT_EQ(lines.front(), std::string(85, '.'));
    // Each of the 16 id bytes is followed by a space. The zero bytes are built with a count, since
    // a literal "\0" would append nothing.
    EXPECT_EQ(lines[1], prefix + "id = " + std::string("\x06 ") + [] {
        std::string zeros;
        for (int i = 0; i < 15; ++i) {
            zeros += std::string(1, '\0') + " ";
        }
        return zeros;
    }());
    EXPECT_EQ(lines[2], prefix + "bitIndexOfValidV2gRootCaCertificates = 5");
    EXPECT_EQ(lines[3], prefix + "bitIndexOfValidPeRootCaCertificates = 2");
    EXPECT_EQ(lines[5], prefix + "tlsv2gRootCaCertificateHash02 = ");
    EXPECT_EQ(lines.back(), std::string(85, '.'));
}

// An acknowledgment counts only in the step that expects it and only with the marked position in
// its first byte; otherwise the mark stays where it is.
TEST_F(RootCaExchange, AcknowledgmentsOnlyOfTheMarkedCertificateInItsStep) {
    SeedRoots();
    Start();
    Information();
    struct Row {
        const char* name;
        Acknowledgments request;
        std::size_t reports;
        Step after;
    };
    // Right after the information Get: the first certificate is marked but not yet provided.
    const Row early{"{1} in step 0", Acknowledge(Bytes{1}), 1, Step::ESMAuthStep_waiting_any_msg};
    // After index 1 was provided.
    const std::vector<Row> rows{
        {"{3} names another slot", Acknowledge(Bytes{3}), 0, Step::ESMAuthStep_expect_udpDataLinkAcknowledgments},
        {"empty acknowledgment", Acknowledge(Bytes{}), 0, Step::ESMAuthStep_expect_udpDataLinkAcknowledgments},
        {"no acknowledgment", Acknowledge(std::nullopt), 0, Step::ESMAuthStep_expect_udpDataLinkAcknowledgments},
        {"empty vector", Acknowledgments{}, 0, Step::ESMAuthStep_expect_udpDataLinkAcknowledgments},
        {"{1, 9, 9}", Acknowledge(Bytes{1, 9, 9}), 1, Step::ESMAuthStep_waiting_any_msg},
    };
    {
        SCOPED_TRACE(early.name);
        ara::log::CaptureSink log;
        // Position 1 is the right one but comes before the certificate was provided, so it is
        // reported as a sequence error and the mark does not move.
        Set(early.request);
        EXPECT_EQ(ReportBlocks(log), early.reports);
        EXPECT_TRUE(log.Contains(
            "*** Server - Event type to processed = ESMAuthenticationEventType::ESMAuthEvent_sequence_error"));
        EXPECT_EQ(StepNow(), early.after);
    }
    EXPECT_EQ(Certificate().index, 1) << "the mark stayed";
    // The rows build on each other: the first four leave position 1 marked and the step unchanged,
    // so that the fifth can still acknowledge it. Its extra bytes after the 1 are ignored.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ara::log::CaptureSink log;
        Set(row.request);
        EXPECT_EQ(ReportBlocks(log), row.reports);
        EXPECT_EQ(StepNow(), row.after);
    }
    // {4} after index 3 changes nothing; a second element after the first saying 3 is not read.
    EXPECT_EQ(Certificate().index, 3);
    Set(Acknowledge(Bytes{4}));
    // The wrong position left the mark on 3, so the read provides it once more.
    EXPECT_EQ(Certificate().index, 3) << "the same certificate again";
    Acknowledgments twoElements = Acknowledge(Bytes{3});
    twoElements.push_back(Acknowledge(Bytes{9}).front());
    Set(twoElements);
    EXPECT_EQ(StepNow(), Step::ESMAuthStep_waiting_any_msg);
    EXPECT_EQ(Certificate(), (Record{7, 1, Der(PkiRole::OemRootCa2)}));
    // Acknowledges the last certificate; the same request after it meets an exchange that is over.
    Set(Acknowledge(Bytes{7}));
    ara::log::CaptureSink log;
    Set(Acknowledge(Bytes{7}));
    EXPECT_EQ(ReportBlocks(log), 0u) << "after the last acknowledgment nothing is marked";
    EXPECT_EQ(Certificate(), kNothingToSend);
}

TEST_F(RootCaExchange, InformationInTheMiddleRestartsTheExchange) {
    SeedRoots();
    Start();
    Information();
    EXPECT_EQ(Certificate().index, 1);
    Set(Acknowledge(Bytes{1}));
    EXPECT_EQ(Certificate().index, 3);
    ASSERT_EQ(StepNow(), Step::ESMAuthStep_expect_udpDataLinkAcknowledgments);
    // Remembers how much was noted so far, to look at just what the second information request
    // adds.
    const auto before = recorder->journal.Entries().size();
    Information();
    const auto entries = recorder->journal.Entries();
    // The running timer is ended before the new one starts, so the restarted exchange gets its
    // full time.
    EXPECT_EQ(std::vector<std::string>(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end()),
              (std::vector<std::string>{"stop or timeout", "start"}));
    // Position 3 was provided but not acknowledged; the restart drops that and marks the first
    // certificate again.
    EXPECT_EQ(Certificate().index, 1);
}

TEST_F(RootCaExchange, CertificateDuringTheContractChainIsRefused) {
    SeedRoots();
    Start();
    Information();
    // Puts the machine in the middle of the contract chain, although a root certificate is marked
    // from the information request.
    EnterStep(*machine, Step::ESMAuthStep_expect_moSub2CaCertificates);
    EXPECT_EQ(Certificate(), kRefusal);
    // The refused request does not leave the step as it was: the machine goes back to the start of
    // the chain.
    EXPECT_EQ(StepNow(), Step::ESMAuthStep_contract_chain_started);
}

TEST_F(RootCaExchange, NoValidSlotWithoutRoots) {
    Start();
    const auto information = Information();
    ASSERT_EQ(information.size(), 1u);
    const auto& record = information.front();
    EXPECT_EQ(record.bitIndexOfValidV2gRootCaCertificates, 0);
    EXPECT_EQ(record.bitIndexOfValidPeRootCaCertificates, 0);
    // Pointers to the ten members let one loop check them; each must equal an empty byte vector.
    for (const auto* hash : {&record.tlsv2gRootCaCertificateHash01, &record.tlsv2gRootCaCertificateHash02,
                             &record.tlsV2gRootCaCertificateHash03, &record.tlsV2gRootCaCertificateHash04,
                             &record.tlsV2gRootCaCertificateHash05, &record.tlsPeRootCaCertificateHash01,
                             &record.tlsPeRootCaCertificateHash02, &record.tlsPeRootCaCertificateHash03,
                             &record.tlsPeRootCaCertificateHash04, &record.tlsPeRootCaCertificateHash05}) {
        EXPECT_EQ(*hash, Bytes{});
    }
    EXPECT_EQ(Certificate(), kNothingToSend);
}

TEST_F(RootCaExchange, NoValidSlotAfterTheTestPkisValidity) {
    SeedRoots();
    // Set before Start with the same roots as in the full walk, so the time alone accounts for the
    // empty masks.
    SetAuthenticTime(kAfterValidity);
    Start();
    const auto information = Information();
    ASSERT_EQ(information.size(), 1u);
    EXPECT_EQ(information.front().bitIndexOfValidV2gRootCaCertificates, 0);
    EXPECT_EQ(information.front().bitIndexOfValidPeRootCaCertificates, 0);
    EXPECT_EQ(information.front().tlsv2gRootCaCertificateHash01, Bytes{});
    EXPECT_EQ(Certificate(), kNothingToSend);
}

TEST_F(RootCaExchange, AcknowledgmentsGetIsAlwaysOneEmptyElement) {
    SeedRoots();
    Start();
    for (const Step step : {Step::ESMAuthStep_waiting_any_msg, Step::ESMAuthStep_expect_udpDataLinkAcknowledgments,
                            Step::ESMAuthStep_expect_contractCertificates}) {
        // Resets first, so each step is entered from the same state and not from the one before.
        machine->ResetAuthenticationStateMachine();
        EnterStep(*machine, step);
        EXPECT_EQ(GetWithin(service.Proxy().udpDataLinkAcknowledgments.Get()), Acknowledgments(1));
        // Reading the acknowledgments must not count as an event, whatever the machine waits for.
        EXPECT_EQ(StepNow(), step);
    }
}

class RootCaExchangeShortTimeout : public RootCaExchange {
protected:
    // Short enough to wait for, long enough for the information request to be answered first.
    RootCaExchangeShortTimeout() : RootCaExchange(200ms) {}
};

TEST_F(RootCaExchangeShortTimeout, AfterTheTimeoutNothingIsLeftToSend) {
    SeedRoots();
    Start();
    Information();
    // The test sends neither a second information request nor an acknowledgment, so an end noted
    // last comes from the expiry.
    EXPECT_TRUE(pnc::test::Eventually([&] {
        const auto entries = recorder->journal.Entries();
        return !entries.empty() && entries.back() == "stop or timeout";
    }));
    // The expiry cleared the marks: three valid roots are on the token and none was acknowledged,
    // yet nothing is offered.
    EXPECT_EQ(Certificate(), kNothingToSend);
}

TEST_F(RootCaExchangeShortTimeout, InformationWithoutAHandlerIsTheDefaultRecordAndStillStartsTheTimer) {
    SeedRoots();
    // The roots are seeded but the information field has no handler to read them through.
    Start(false);
    const auto information = Information();
    ASSERT_EQ(information.size(), 1u);
    DT_tlsRootCaCertificateInformations_struct expected;
    // Sets the first byte to 6; the other 15 are zero by aggregate initialization.
    expected.id = std::array<std::uint8_t, 16>{6};
    expected.bitIndexOfValidV2gRootCaCertificates = 0;
    expected.bitIndexOfValidPeRootCaCertificates = 0;
    EXPECT_EQ(information.front(), expected);
    // The first event is a start, so the timer does not depend on the handler.
    EXPECT_EQ(recorder->journal.Entries().front(), "start");
}

}  // namespace
