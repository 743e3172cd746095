// The unknown root CA reporter on the real main server, certificate store and
// key-value store: clients answer over HTTP; the waits are shortened.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <chrono>
#include <string>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "platform/log/Logging.h"
#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/ReportingBench.h"
#include "zorn_manager/CertificatesResource.h"
#include "zorn_manager/UnknownRootCaCertReporter.h"

namespace {

using pnc::pnc_service::ucr::CertificateData;
using pnc::pnc_service::ucr::CertificateInterface;
using pnc::pnc_service::ucr::CertificatesResource;
using pnc::pnc_service::ucr::CertificateType;
using pnc::pnc_service::ucr::UnknownRootCaCertReporter;
using pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME;
using pnc::test::Eventually;
using pnc::test::Journal;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// What the diagnostics note when a report comes in, in this order. The test below compares the
// whole sequence, so a reset added, dropped or moved has to be changed here too.
const Strings kResets{"TimeoutPnCSCU 0",          "CUBusy 0",         "InvalidDataSize 0", "TimeoutCUZEP 0",
                      "ReachedMaxRetriesPnCSCU 0", "ReachedMaxRetriesCUZEP 0", "DTC 0"};

// The diagnostics of the reporter, which can be made to fail when a wait sets
// its cause, or when a client's update sets the cause of the charging unit's
// timeout.
class ReporterDiagnostics : public pnc::test::ReportingDiagnostics {
public:
    using ReportingDiagnostics::ReportingDiagnostics;
    // Atomic because the test sets them while the reporter's own threads read them.
    std::atomic<bool> failTimeouts{false};
    std::atomic<bool> failCuZepTimeouts{false};
    void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP(
        ERROR_STATUS status) override {
        // Only setting the cause fails. Every report also resets this cause, and those calls must
        // still get through, or the report itself would fail instead of the follow-up under test.
        if (failCuZepTimeouts && status == ERROR_STATUS::ERROR_ACTIVE) {
            throw std::runtime_error("diagnostics unreachable");
        }
        ReportingDiagnostics::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP(
            status);
    }
    void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU(
        ERROR_STATUS status) override {
        // The same distinction for the cause that a wait sets when it runs out: resets pass, so a
        // report can still be made while the flag is on.
        if (failTimeouts && status == ERROR_STATUS::ERROR_ACTIVE) {
            throw std::runtime_error("diagnostics unreachable");
        }
        ReportingDiagnostics::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU(
            status);
    }
};

// A reporter of its own beside a manager whose handler only records, so that
// the test sees the certificate list.
class ReporterTest : public ::testing::Test {
protected:
    // Builds the reporter with the waits that a test needs: 60 s for a wait that must not run out
    // during the test, some milliseconds for one that must. A test has to call this before it uses
    // any other helper that touches m_reporter or m_resource.
    void Make(std::chrono::milliseconds pendingTimeout, std::chrono::milliseconds idleTime) {
        auto resource = std::make_unique<CertificatesResource>(*m_bench.TheManager().GetZornServer(),
                                                               m_bench.SharedManager(), m_logger);
        // Taken before the move, since the reporter owns the resource afterwards and the tests
        // still look into its list.
        m_resource = resource.get();
        std::string baseUri;
        m_bench.TheManager().GetCDNAbsolutePath(baseUri);
        m_reporter = std::make_unique<UnknownRootCaCertReporter>(std::move(resource), *m_diagnostics, m_logger,
                                                                 baseUri, pendingTimeout, idleTime);
    }
    // The reporter was built on the diagnostics, the logger and the bench, so it goes while they
    // all still exist. m_resource dangles from here on.
    void TearDown() override { m_reporter.reset(); }

    // Whether the report was stored.
    bool Report(const std::string& evseId, const std::string& bytes, CertificateType type = CertificateType::V2G_ROOT) {
        // False covers every other outcome: discarded by the switch, discarded after a stop, or
        // not stored. A test that must tell them apart calls the reporter directly.
        return m_reporter->report(CertificateData{evseId, bytes, type}) == UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Stored;
    }
    // The live list, not a copy. An index is a position in it and moves when an earlier
    // certificate goes; it equals the slot number only until the first removal.
    CertificatesResource::Certificates& Certificates() { return m_resource->get_certificates(); }
    CertificateInterface& At(std::size_t index) { return *Certificates().at(index); }
    std::shared_ptr<pnc::test::ReportingBench::Element> ElementOf(std::size_t index) {
        return At(index).get_certicate_object();
    }
    // In the server's order, in which a new element comes last whatever slot it takes.
    Strings Slots() {
        Strings slots;
        for (const auto& element : m_bench.Elements()) {
            slots.push_back(element->GetName());
        }
        return slots;
    }
    Strings EvseIds() {
        Strings ids;
        for (const auto& element : m_bench.Elements()) {
            ids.push_back(element->GetEvseid());
        }
        return ids;
    }
    // The client's update is followed on a thread of its own: waits for its end.
    bool FollowedUp(std::size_t updates) {
        // Counts the log lines that close a follow-up since the log was last cleared. Callers
        // therefore pass the running total, not the number of new updates: after the third answer
        // it is 3.
        return Eventually([&] { return m_log.Count("[Unknown_Cert_Reporter] on_reporting_state_change exit") >= updates; });
    }
    std::size_t DiagnosisCount(const std::string& entry) { return m_diagnosis->Count(entry); }

    // Declared first, so it captures from before the bench starts until after the reporter is
    // gone.
    ara::log::CaptureSink m_log;
    pnc::test::ReportingBench m_bench{std::make_shared<pnc::test::RecordingUnknownRootcaHandler>(
        std::make_shared<Journal>())};
    ara::log::Logger& m_logger = ara::log::CreateLogger("UHND", "Plug and charge Contracts handler");
    std::shared_ptr<Journal> m_diagnosis = std::make_shared<Journal>();
    // Writes into m_diagnosis, where the tests count the causes.
    std::shared_ptr<ReporterDiagnostics> m_diagnostics = std::make_shared<ReporterDiagnostics>(m_diagnosis);
    // Not owned: it points to the resource inside m_reporter.
    CertificatesResource* m_resource = nullptr;
    std::unique_ptr<UnknownRootCaCertReporter> m_reporter;
};

// Goes through five switch values with both certificate types. The causes are reset even for a
// report that is then discarded, and an empty switch value blocks both types as "reportNone" does.
TEST_F(ReporterTest, TheSwitchDecidesByTypeAndEveryReportResetsTheCauses) {
    Make(60s, 60s);
    struct Row {
        std::string value;
        bool v2g;
        bool pe;
    };
    const Row rows[] = {{"reportAll", true, true},
                        {"reportV2gRoot", true, false},
                        {"reportPeRoot", false, true},
                        {"reportNone", false, false},
                        {"", false, false}};
    std::size_t published = 0;
    for (const auto& row : rows) {
        m_bench.SetReportSwitch(row.value);
        for (const auto type : {CertificateType::V2G_ROOT, CertificateType::PE_ROOT}) {
            const bool allowed = type == CertificateType::V2G_ROOT ? row.v2g : row.pe;
            SCOPED_TRACE(row.value + (type == CertificateType::V2G_ROOT ? " v2g" : " pe"));
            // The journal is never cleared, so the entries of this report are those past the
            // earlier size.
            const auto before = m_diagnosis->Entries().size();
            m_log.Clear();
            // The id "0" never overrides, so each allowed report adds one element. The table
            // allows 2 + 1 + 1 = 4, which stays below the ten slots, and nothing is replaced.
            EXPECT_EQ(Report("0", "bytes", type), allowed);
            const auto entries = m_diagnosis->Entries();
            EXPECT_EQ(Strings(entries.begin() + static_cast<long>(before), entries.end()), kResets);
            published += allowed ? 1 : 0;
            EXPECT_EQ(m_bench.Elements().size(), published);
            EXPECT_EQ(m_log.Contains("[UCR]Shouldn't be reported. Discard certificate"), !allowed);
            if (allowed) {
                EXPECT_EQ(m_bench.Elements().back()->GetRootCaTypeInformation(),
                          type == CertificateType::V2G_ROOT ? "v2gRoot" : "peRoot");
            }
        }
    }
    m_bench.SetReportSwitch("reportAll");
    m_log.Clear();
    // A type that is neither of the two known ones is refused even under "reportAll".
    EXPECT_FALSE(Report("0", "bytes", static_cast<CertificateType>(2)));
    EXPECT_TRUE(m_log.Contains("[UCR]UnknownRootCaCertReporter::should_report FAILED - wrong CertificateType"));
    EXPECT_EQ(m_bench.Elements().size(), published);
}

// Follows one report to the places where it must appear: the published element, the certificate
// store behind its reference, the HTTP answer and the slot record. The id is given with its length
// of 10 bytes, eight plain ones and two that become dots.
TEST_F(ReporterTest, AReportIsPublishedStoredAndWaitsForItsAnswer) {
    Make(60s, 60s);
    ASSERT_TRUE(Report(std::string("DE*ABC*E\xC3\xA9", 10), std::string("\x30\x82\x00\xFF", 4)));
    ASSERT_EQ(m_bench.Elements().size(), 1u);
    const auto element = m_bench.Elements().front();
    EXPECT_EQ(element->GetEvseid(), "DE*ABC*E..");
    EXPECT_EQ(element->GetReportingState(), "pending");
    EXPECT_EQ(element->GetRootCaTypeInformation(), "v2gRoot");
    EXPECT_EQ(element->GetName(), "slotID0");
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    // The element holds the time as text in seconds; 5 s of tolerance allow for a slow machine.
    EXPECT_NEAR(static_cast<double>(std::stoll(element->GetTimestamp())), static_cast<double>(now), 5.0);

    // The reference names the store entry by its absolute URI; the entry holds the bytes.
    const std::string uri = pnc::test::ReportingBench::CdnUri(*element);
    std::string base;
    m_bench.TheManager().GetCDNAbsolutePath(base);
    EXPECT_EQ(uri.rfind(base + "cdn/certificates/", 0), 0u) << uri;
    const auto stored = m_bench.TheManager().GetCertificate(uri);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetBinaryData(), std::string("\x30\x82\x00\xFF", 4));
    EXPECT_EQ(pnc::test::JsonRequest("GET", uri).status, 200);

    const auto served = pnc::test::JsonRequest("GET", m_bench.Base() + element->GetUri().ToString());
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body["reportingState"], "pending");
    EXPECT_EQ(served.body["unknownRootCaCertificateRef"]["uri"], uri);
    EXPECT_TRUE(m_bench.IsStored("UCR_SLOT_0"));
}

// These two ids do not identify a charging point, so equal ones are kept side by side in slots of
// their own instead of overriding each other.
TEST_F(ReporterTest, EvseIdsZeroAndEmptyNeverMatchAnEarlierCertificate) {
    Make(60s, 60s);
    for (const auto& evseId : {"0", "0", "", ""}) {
        ASSERT_TRUE(Report(evseId, "bytes"));
    }
    EXPECT_EQ(EvseIds(), (Strings{"0", "0", "", ""}));
    EXPECT_EQ(Slots(), (Strings{"slotID0", "slotID1", "slotID2", "slotID3"}));
    EXPECT_TRUE(m_log.Contains("[UCR]Found free slot id: 3"));
}

TEST_F(ReporterTest, ANewCertificateTakesTheFirstFreeSlot) {
    Make(60s, 60s);
    for (const auto& evseId : {"A", "B", "C", "D"}) {
        ASSERT_TRUE(Report(evseId, "bytes"));
    }
    // The client answers for the certificate in slot 2, which then goes.
    ASSERT_EQ(m_bench.SetReportingState(*ElementOf(2), "successful").status, 200);
    // The removal happens on the follow-up's thread after the client has its answer, so it has to
    // be awaited before the slot counts as free.
    ASSERT_TRUE(Eventually([&] { return m_bench.Elements().size() == 3; }));
    EXPECT_FALSE(m_bench.IsStored("UCR_SLOT_2"));
    ASSERT_TRUE(Report("E", "bytes"));
    // Slot 2 is reused before slot 4 is touched, but its element stands last: the order of the
    // list does not follow the slot numbers.
    EXPECT_EQ(Slots(), (Strings{"slotID0", "slotID1", "slotID3", "slotID2"}));
    EXPECT_EQ(pnc::test::ReportingBench::CdnUri(*m_bench.Elements().back()).empty(), false);
    EXPECT_TRUE(m_bench.IsStored("UCR_SLOT_2"));
}

TEST_F(ReporterTest, AnEleventhReportReplacesTheOldestAndOfEqualsTheEarlierOne) {
    Make(60s, 60s);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(Report("E" + std::to_string(i), "bytes" + std::to_string(i)));
    }
    // Ten reports made in a row have nearly the same time, so the ages are set by hand. E2 and E6
    // share the smallest value, 500, and E4 has 1000; the others keep the current time. E2 has to
    // go first as the earlier of the two equals.
    At(4).set_timestamp(1000);
    At(6).set_timestamp(500);
    At(2).set_timestamp(500);
    const std::string replacedUri = pnc::test::ReportingBench::CdnUri(*ElementOf(2));
    ASSERT_TRUE(Report("E10", "bytes10"));
    EXPECT_EQ(EvseIds(), (Strings{"E0", "E1", "E3", "E4", "E5", "E6", "E7", "E8", "E9", "E10"}));
    // The new certificate inherits the slot of the one it replaces.
    EXPECT_EQ(m_bench.Elements().back()->GetName(), "slotID2");
    EXPECT_EQ(pnc::test::JsonRequest("GET", replacedUri).status, 404);
    // The new certificate wrote over the slot's record.
    pnc::pnc_service::ucr::PersistencyCertificate record;
    ASSERT_TRUE(m_resource->read_crt_from_persistency("UCR_SLOT_2", record));
    EXPECT_EQ(record.evseId, "E10");
    EXPECT_EQ(record.certificate, "bytes10");

    // Then the one with the smallest timestamp, wherever it is in the list.
    ASSERT_TRUE(Report("E11", "bytes11"));
    // After E2 went, E6 sits at position 5 and its 500 is the smallest time left, before the 1000
    // of E4. Its slot number is still 6, which the new element takes over.
    EXPECT_EQ(EvseIds(), (Strings{"E0", "E1", "E3", "E4", "E5", "E7", "E8", "E9", "E10", "E11"}));
    EXPECT_EQ(m_bench.Elements().back()->GetName(), "slotID6");
}

// Covers both ways in which a report displaces something: E3 overrides its own certificate, and
// E10 would replace the oldest. The record must be written before the old certificate is touched;
// otherwise a refused report would cost the one already published.
TEST_F(ReporterTest, AReportThatCannotBeStoredIsRefusedAndChangesNothing) {
    Make(60s, 60s);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(Report("E" + std::to_string(i), "bytes" + std::to_string(i)));
    }
    const Strings evseIds = EvseIds();
    const std::string uriOfE3 = pnc::test::ReportingBench::CdnUri(*ElementOf(3));
    m_bench.FillStore();
    for (const char* evseId : {"E3", "E10"}) {
        // Calls the reporter directly, because the helper would return the same false for a
        // discarded report.
        SCOPED_TRACE(evseId);
        // Larger than what the full store leaves.
        EXPECT_EQ(m_reporter->report(CertificateData{evseId, std::string(500, 'x'), CertificateType::PE_ROOT}),
                  UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored);
        EXPECT_EQ(EvseIds(), evseIds);
        // The refused report said PE root, so an element changed too early would show "peRoot"
        // here.
        EXPECT_EQ(ElementOf(3)->GetRootCaTypeInformation(), "v2gRoot");
        EXPECT_EQ(pnc::test::JsonRequest("GET", uriOfE3).status, 200) << "its bytes are still served";
        pnc::pnc_service::ucr::PersistencyCertificate record;
        ASSERT_TRUE(m_resource->read_crt_from_persistency("UCR_SLOT_3", record));
        EXPECT_EQ(record.certificate, "bytes3");
    }
    // E0 is the one that E10 would have replaced, hence slot 0. The refusal of E3 names its own id
    // and does not count here.
    EXPECT_EQ(m_log.Count("[UCR]Certificate of evseid E10 not stored as UCR_SLOT_0, report refused"), 1u);
}

// An override keeps the element and its slot but renews everything else: both retry counters, the
// state, the stored bytes, the reference and the wait.
TEST_F(ReporterTest, AnOverrideDuringTheIdleTimeEndsTheWaitAndStartsAfresh) {
    Make(60s, 60s);
    ASSERT_TRUE(Report("DE*1", "first"));
    ASSERT_EQ(m_bench.SetReportingState(*ElementOf(0), "failedTimeoutCuZep").status, 200);
    ASSERT_TRUE(FollowedUp(1));
    // The counter must be above zero first, or the check for zero after the override would prove
    // nothing.
    ASSERT_EQ(At(0).timeout_retry_counter, 1);
    ASSERT_EQ(m_bench.SetReportingState(*ElementOf(0), "failed").status, 200);
    // The override must meet a wait that has begun; the log line is the sign of that.
    ASSERT_TRUE(Eventually([&] { return m_log.Contains("[UCR]Wait for pncReportUnknownCert_IDLE_TIME_PnCS"); }));
    const std::string oldUri = pnc::test::ReportingBench::CdnUri(*ElementOf(0));
    const std::string id = ElementOf(0)->GetUuid().ToString();

    // The 60 s idle wait ends at once.
    pnc::test::BoundedThread report([&] { EXPECT_TRUE(Report("DE*1", "second")); });
    report.Join(10s);
    ASSERT_EQ(Certificates().size(), 1u);
    EXPECT_EQ(At(0).timeout_retry_counter, 0);
    EXPECT_EQ(At(0).failed_retry_counter, 0);
    EXPECT_EQ(ElementOf(0)->GetUuid().ToString(), id);
    EXPECT_EQ(ElementOf(0)->GetReportingState(), "pending");
    // The override itself set "pending". Had the idle wait run to its regular end, this line would
    // be there.
    EXPECT_FALSE(m_log.ContainsFragment("Setting pending state after pncReportUnknownCert_IDLE_TIME_PnCS"));
    EXPECT_EQ(pnc::test::JsonRequest("GET", oldUri).status, 404);
    const auto stored = m_bench.TheManager().GetCertificate(pnc::test::ReportingBench::CdnUri(*ElementOf(0)));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetBinaryData(), "second");
    pnc::pnc_service::ucr::PersistencyCertificate record;
    ASSERT_TRUE(m_resource->read_crt_from_persistency("UCR_SLOT_0", record));
    EXPECT_EQ(record.certificate, "second");
    // A new wait: the client may answer again.
    EXPECT_EQ(m_bench.SetReportingState(*ElementOf(0), "successful").status, 200);
}

// Answers are accepted only from "pending". A state change that is not permitted gets 403, a body
// without the state or with a field that clients may not set gets 409, and an unknown value gets
// 400. In each case the element keeps its state.
TEST_F(ReporterTest, ClientTransitionsArePolicedByTheReportingState) {
    Make(60s, 60s);
    ASSERT_TRUE(Report("A", "bytes"));
    ASSERT_TRUE(Report("B", "bytes"));
    const auto a = ElementOf(0);
    const auto b = ElementOf(1);
    // Leaves B in "failed" for the rest of the table, since its idle time of 60 s does not run out
    // meanwhile.
    ASSERT_EQ(m_bench.SetReportingState(*b, "failed").status, 200);
    ASSERT_TRUE(FollowedUp(1));
    struct Row {
        std::string what;
        std::shared_ptr<pnc::test::ReportingBench::Element> element;
        std::string body;
        int status;
        std::string stateAfter;
    };
    // The last row combines a state that would be accepted alone with a forbidden field: the whole
    // body is refused, not just that field.
    const Row rows[] = {
        {"pending to pending", a, R"({"reportingState":"pending"})", 403, "pending"},
        {"failed to successful", b, R"({"reportingState":"successful"})", 403, "failed"},
        {"failed to pending", b, R"({"reportingState":"pending"})", 403, "failed"},
        {"no reportingState", a, R"({})", 409, "pending"},
        {"a value outside the enumeration", a, R"({"reportingState":"done"})", 400, "pending"},
        {"a field clients may not set", a, R"({"reportingState":"successful","evseid":"X"})", 409, "pending"},
    };
    for (const auto& row : rows) {
        const auto answer =
            pnc::test::JsonRequest("POST", m_bench.Base() + row.element->GetUri().ToString(), row.body);
        EXPECT_EQ(answer.status, row.status) << row.what;
        EXPECT_EQ(row.element->GetReportingState(), row.stateAfter) << row.what;
    }
    EXPECT_TRUE(m_log.Contains("[UCR][Unknown_Cert_Reporter] Preupdate - Transition validation for property "
                               "reportingState: failed -> successful"));

    // pending to successful: answered, and the element, its store entry and its record go.
    const std::string uri = pnc::test::ReportingBench::CdnUri(*a);
    EXPECT_EQ(m_bench.SetReportingState(*a, "successful").status, 200);
    // The client gets its 200 before the certificate is removed, so the disappearance is awaited.
    EXPECT_TRUE(Eventually([&] { return m_bench.Elements().size() == 1; }, 10s));
    EXPECT_EQ(pnc::test::JsonRequest("GET", uri).status, 404);
    EXPECT_FALSE(m_bench.IsStored("UCR_SLOT_0"));
    EXPECT_TRUE(m_bench.IsStored("UCR_SLOT_1"));
    EXPECT_EQ(pnc::test::JsonRequest("GET", m_bench.Base() + a->GetUri().ToString()).status, 404);
}

TEST_F(ReporterTest, FiveTimeoutRetriesThenTheSixthRemovesTheCertificate) {
    Make(60s, 60s);
    ASSERT_TRUE(Report("A", "bytes"));
    // Keeps the element alive after its removal from the server, so that the test can go on using
    // it.
    const auto element = ElementOf(0);
    for (int retry = 0; retry < 5; ++retry) {
        ASSERT_EQ(m_bench.SetReportingState(*element, "failedTimeoutCuZep").status, 200) << retry;
        // Without this wait the next answer could arrive before the element is "pending" again.
        ASSERT_TRUE(FollowedUp(static_cast<std::size_t>(retry) + 1));
        // The counter is logged before it is raised: the five retries show 0 to 4.
        EXPECT_TRUE(m_log.Contains("[UCR][Unknown_Cert_Reporter] Retry report. Counter: " + std::to_string(retry)));
        EXPECT_EQ(element->GetReportingState(), "pending");
    }
    EXPECT_EQ(DiagnosisCount("TimeoutCUZEP 1"), 5u);
    EXPECT_EQ(DiagnosisCount("ReachedMaxRetriesCUZEP 1"), 0u);
    // The sixth answer finds the limit used up: the second cause is set, and the certificate goes
    // with its record instead of becoming "pending" again.
    ASSERT_EQ(m_bench.SetReportingState(*element, "failedTimeoutCuZep").status, 200);
    ASSERT_TRUE(FollowedUp(6));
    EXPECT_TRUE(m_log.Contains("[UCR]STATE: failedTimeoutCuZep handle OVER retries limit\n"));
    EXPECT_EQ(DiagnosisCount("ReachedMaxRetriesCUZEP 1"), 1u);
    EXPECT_TRUE(m_bench.Elements().empty());
    EXPECT_FALSE(m_bench.IsStored("UCR_SLOT_0"));
}

// The counterpart for "failed", where the return to "pending" comes only after the idle time. The
// answer wait stays at 60 s, so no timeout mixes in.
TEST_F(ReporterTest, FiveFailedAnswersArePendingAgainAfterTheIdleTimeThenTheSixthRemoves) {
    Make(60s, 50ms);
    ASSERT_TRUE(Report("A", "bytes"));
    const auto element = ElementOf(0);
    const std::string uri = pnc::test::ReportingBench::CdnUri(*element);
    const std::string idle = "[UCR]Setting pending state after pncReportUnknownCert_IDLE_TIME_PnCS. UUID:" +
                             element->GetUuid().ToString();
    for (std::size_t retry = 1; retry <= 5; ++retry) {
        ASSERT_EQ(m_bench.SetReportingState(*element, "failed").status, 200) << retry;
        // Both are awaited, as the log line and the new state need not become visible at the same
        // moment; the next answer needs "pending".
        ASSERT_TRUE(Eventually([&] { return m_log.Count(idle) == retry && element->GetReportingState() == "pending"; }))
            << retry;
    }
    ASSERT_EQ(m_bench.SetReportingState(*element, "failed").status, 200);
    ASSERT_TRUE(FollowedUp(6));
    EXPECT_TRUE(m_log.Contains("[UCR]STATE: failed handle OVER retries limit\n"));
    EXPECT_TRUE(m_bench.Elements().empty());
    EXPECT_EQ(pnc::test::JsonRequest("GET", uri).status, 404);
    EXPECT_FALSE(m_bench.IsStored("UCR_SLOT_0"));
    // Still five: the sixth answer removes the certificate at once, without another idle time.
    EXPECT_EQ(m_log.Count(idle), 5u);
}

// Running out of the answer wait sets the cause but changes neither the state nor the list, so the
// client can still answer late.
TEST_F(ReporterTest, WithoutAnAnswerTheCauseIsSetOnceAndALaterAnswerStillCounts) {
    Make(100ms, 60s);
    ASSERT_TRUE(Report("A", "bytes"));
    ASSERT_TRUE(Eventually([&] { return DiagnosisCount("TimeoutPnCSCU 1") == 1; }));
    // Four times the wait, long enough for a repeated one to show up as a second entry.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(DiagnosisCount("TimeoutPnCSCU 1"), 1u) << "no further wait";
    EXPECT_EQ(ElementOf(0)->GetReportingState(), "pending");
    ASSERT_EQ(m_bench.SetReportingState(*ElementOf(0), "successful").status, 200);
    EXPECT_TRUE(Eventually([&] { return m_bench.Elements().empty(); }));
}

// An exception on a background thread must end neither the process nor the reporting. The test
// provokes one in a client's follow-up and one in a wait, then shows with a third certificate that
// a wait still sets its cause.
TEST_F(ReporterTest, ExceptionsOnTheReportersOwnThreadsAreLoggedAndTheReportingGoesOn) {
    Make(50ms, 60s);
    // A follow-up whose diagnosis fails.
    ASSERT_TRUE(Report("A", "bytes"));
    // Switched on after the report and off only once the error is logged, because the flag is read
    // later, on the follow-up's thread.
    m_diagnostics->failCuZepTimeouts = true;
    ASSERT_EQ(m_bench.SetReportingState(*ElementOf(0), "failedTimeoutCuZep").status, 200);
    ASSERT_TRUE(Eventually([&] {
        return m_log.Contains(
            "[UCR][CertificateResource] PostUpdateCallback FAILED - exception: diagnostics unreachable");
    }));
    m_diagnostics->failCuZepTimeouts = false;

    // A wait whose diagnosis fails.
    m_diagnostics->failTimeouts = true;
    ASSERT_TRUE(Report("B", "bytes"));
    EXPECT_TRUE(Eventually([&] { return m_log.Contains("[UCR]Wait task FAILED - exception: diagnostics unreachable"); }));
    m_diagnostics->failTimeouts = false;
    ASSERT_TRUE(Report("C", "bytes"));
    EXPECT_TRUE(Eventually([&] { return DiagnosisCount("TimeoutPnCSCU 1") == 1; }));
    // Neither exception removed a certificate.
    EXPECT_EQ(m_bench.Elements().size(), 3u);
}

// After the stop a new report is discarded and a client's answer gets 403, although "pending" to
// "successful" is normally allowed. The certificate stays published, as nobody would carry out the
// removal any more.
TEST_F(ReporterTest, AfterStopNoUpdateIsFollowedAndReportsAreDiscarded) {
    Make(60s, 60s);
    ASSERT_TRUE(Report("A", "bytes"));
    // The answer wait of 60 s is running at this point; a stop within 10 s shows that it is cut
    // short.
    pnc::test::BoundedThread stop([&] { m_reporter->stop(); });
    stop.Join(10s);
    EXPECT_FALSE(Report("B", "bytes"));
    EXPECT_TRUE(m_log.Contains("[UCR]Reporting stopped. Discard certificate"));
    EXPECT_EQ(m_bench.SetReportingState(*ElementOf(0), "successful").status, 403);
    EXPECT_EQ(m_bench.Elements().size(), 1u);
}

}  // namespace
