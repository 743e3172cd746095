/*
 * Runs a DiagnosticMonitor service against an EventManager that talks to it over the transport,
 * and checks both ends: the action values that arrive and the lines in the captured log. One test
 * feeds in results and then looks at the order of teardown; the other counts callback runs per
 * InitMonitor call. The service is offered before the EventManager is built, because that
 * constructor subscribes and waits for a reply.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "diagnostics/DiagnosticMonitor.h"
#include "tests/diagnostics/DiagnosticsHarness.h"

namespace pnc::diag::test {
namespace {

using diag_monitor::DiagnosticMonitor;
using pnc_diag_utilities::TestResult;
using Actions = std::vector<rin::dm::types::MonitorActionType>;

const std::string kDtc = "8495360";

// Gives the first line whose whole text matches, or lines.size() when there is none, so a caller
// can tell absence by a range check.
std::size_t IndexOf(const std::vector<ara::log::CaptureSink::Line>& lines, const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text == text) {
            return i;
        }
    }
    return lines.size();
}

TEST_F(DiagnosticsTest, MonitorSendsPassedOnlyForAPassedResultAndEveryResultOnce) {
    auto monitor = std::make_unique<DiagnosticMonitor>(nuva::com::runtime::Instance_id(kDtc), nullptr);
    monitor->DiagnosticMonitor_OfferService();
    // An empty test callback still gets InitMonitor its reply.
    EventManager manager({kDtc});

    struct Case {
        std::uint8_t result;
        rin::dm::types::MonitorActionType action;
        const char* ending;
    };
    // Result 1 alone gives action 0; 0, 2 and 255 all give 1. The second 255 shows that a repeated
    // result is sent again.
    const std::vector<Case> cases{{1, 0, " PASSED"}, {0, 1, " FAILED"}, {2, 1, " FAILED"}, {255, 1, " FAILED"},
                                  {255, 1, " FAILED"}};
    Actions expected;
    std::vector<std::string> reports;
    for (const auto& each : cases) {
        monitor->SetTestResult(static_cast<TestResult>(each.result));
        expected.push_back(each.action);
        reports.push_back(kDtc + each.ending);
    }
    EXPECT_EQ(manager.Actions(kDtc, expected.size()), expected);
    EXPECT_EQ(Reports(), reports);
    EXPECT_EQ(m_log.Count("[DIAG]DiagnosticMonitor::SendMonitorAction"), cases.size());

    monitor.reset();
    const auto lines = m_log.Lines();
    const std::size_t stopped =
        IndexOf(lines, "Service_provider rin::dm::dem::DiagnosticMonitor instance 8495360: no longer offered");
    ASSERT_LT(stopped, lines.size());
    EXPECT_LT(stopped, IndexOf(lines, "~DiagnosticMonitor"));
}

TEST_F(DiagnosticsTest, InitMonitorRunsTheTestOnceBeforeItReplies) {
    std::atomic<int> runs{0};
    // The callback needs the monitor before its constructor has returned, so it goes through this
    // pointer, which is set before the offer lets InitMonitor calls in.
    DiagnosticMonitor* self = nullptr;
    DiagnosticMonitor monitor(nuva::com::runtime::Instance_id(kDtc), [&] {
        ++runs;
        self->SetTestResult(TestResult::TEST_FAILED);
        return true;
    });
    self = &monitor;
    monitor.DiagnosticMonitor_OfferService();

    EventManager manager({kDtc});  // calls InitMonitor with reason 0
    ASSERT_TRUE(manager.InitMonitor(kDtc, 200));
    // One run comes from the EventManager constructor and one from reason 200. The count is read
    // without waiting, so it holds only if the test ran before the reply.
    EXPECT_EQ(runs.load(), 2);
    EXPECT_TRUE(m_log.Contains("[DIAG]DiagnosticMonitor::InitMonitor: DTC:8495360 reason: 0"));
    EXPECT_TRUE(m_log.Contains("[DIAG]DiagnosticMonitor::InitMonitor: DTC:8495360 reason: 200"));
    EXPECT_EQ(manager.Actions(kDtc, 2), (Actions{1, 1}));
}

}  // namespace
}  // namespace pnc::diag::test
