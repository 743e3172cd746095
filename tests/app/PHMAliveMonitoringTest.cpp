/*
 * Checks which platform calls PHMAliveMonitoring makes and what it logs, by reading the
 * process-wide PlatformCallRecorder and a CaptureSink. A table of four health-mode cases holds the
 * expected calls and log texts and feeds the tests for normal reports, for a missing Init and for
 * platform exceptions. The remaining tests follow the alive thread that Init starts, through
 * repeated reporting, failures, stop and destruction. As that thread records calls at the same
 * time as the reports, its checkpoints are filtered out or counted by comparing whole calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/PHMAliveMonitoring.h"
#include "platform/exec/PlatformCallRecorder.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"

namespace {

using pnc::PHMAliveMonitoring;
using pnc::platform::exec::PlatformCallRecorder;
using Call = PlatformCallRecorder::Call;
using Failure = PlatformCallRecorder::Failure;

// Short enough that waiting for several alive checkpoints takes little time.
constexpr std::chrono::milliseconds kShortAliveCycle{5};
// The second number, 60025, occurs in none of the tabled reports, which end in 60021 to 60024.
// That difference is what lets the helpers below separate the alive thread's calls from the
// others.
const Call kAliveCheckpoint{"CheckpointReached", {60021, 60025}};

// The calls of one health-mode report, without the alive checkpoints that the
// alive thread reports meanwhile.
std::vector<Call> ReportsBesidesAlive() {
    std::vector<Call> reports;
    for (const Call& call : PlatformCallRecorder::Instance().Calls()) {
        if (!(call == kAliveCheckpoint)) {
            reports.push_back(call);
        }
    }
    return reports;
}

// Counts alive checkpoints among the calls now in the recorder. The operation name alone is not
// enough, since the health modes report through "CheckpointReached" too, so the arguments are
// compared as well.
std::size_t AliveCheckpoints() {
    std::size_t count = 0;
    for (const Call& call : PlatformCallRecorder::Instance().Calls("CheckpointReached")) {
        count += call == kAliveCheckpoint ? 1 : 0;
    }
    return count;
}

struct HealthModeCase {
    const char* name;
    // Holds a pointer to a member function; it is called with the monitoring object as its
    // argument.
    std::function<void(PHMAliveMonitoring&)> report;
    std::vector<Call> calls;          // in order
    bool needsChannel;                // SHUTDOWN_END needs the entity only
    const char* exceptionText;        // before ": <what>" for a std::runtime_error
    const char* exceptionContext;     // the logger of the exception line
    const char* failedLine;
};

// The order of the calls differs by case: MAIN reports its checkpoint before the mode, INIT and
// SHUTDOWN the mode first, and SHUTDOWN_END a checkpoint only. The first call matters twice, as it
// is also the one made to fail in the exception test.
std::vector<HealthModeCase> HealthModeCases() {
    return {
        {"INIT", &PHMAliveMonitoring::SetHealthMode_INIT,
         {{"SetHealthMode", {1, 1}}, {"CheckpointReached", {60021, 60021}}}, true,
         "PHMAliveMonitoring::SetHealthMode_INIT Exception at reporting PHM status in phase INIT", "PHMM",
         "PHMAliveMonitoring::SetHealthMode_INIT FAILED!"},
        {"MAIN", &PHMAliveMonitoring::SetHealthMode_MAIN,
         {{"CheckpointReached", {60021, 60022}}, {"SetHealthMode", {1, 2}}}, true,
         "PHMAliveMonitoring::SetHealthMode_MAIN Exception at reporting PHM status at end of phase INIT", "DFLT",
         "PHMAliveMonitoring::SetHealthMode_MAIN FAILED!"},
        {"SHUTDOWN", &PHMAliveMonitoring::SetHealthMode_SHUTDOWN,
         {{"SetHealthMode", {1, 3}}, {"CheckpointReached", {60021, 60023}}}, true,
         "PHMAliveMonitoring::SetHealthMode_SHUTDOWN Exception at reporting PHM status at start of phase SHUTDOWN",
         "DFLT", "PHMAliveMonitoring::SetHealthMode_SHUTDOWN FAILED!"},
        {"SHUTDOWN_END", &PHMAliveMonitoring::SetHealthMode_SHUTDOWN_END, {{"CheckpointReached", {60021, 60024}}},
         false,
         "PHMAliveMonitoring::SetHealthMode_SHUTDOWN_END Exception at reporting PHM status at end of phase SHUTDOWN",
         "DFLT", "PHMAliveMonitoring::SetHealthMode_SHUTDOWN_END FAILED!"},
    };
}

// Both the logger context and the full text must match, so a line written by the wrong logger is
// not found.
bool HasLine(const ara::log::CaptureSink& capture, const std::string& context, const std::string& text) {
    for (const auto& line : capture.Lines()) {
        if (line.context == context && line.text == text) {
            return true;
        }
    }
    return false;
}

class PHMAliveMonitoringTest : public ::testing::Test {
protected:
    // The recorder is shared by the whole process, so calls left by another test would otherwise
    // be compared or counted here.
    void SetUp() override { PlatformCallRecorder::Instance().Reset(); }
    void TearDown() override { PlatformCallRecorder::Instance().Reset(); }
};

TEST_F(PHMAliveMonitoringTest, EachHealthModeReportsModeAndCheckpointInItsOrder) {
    for (const auto& modeCase : HealthModeCases()) {
        SCOPED_TRACE(modeCase.name);
        PlatformCallRecorder::Instance().Reset();
        // Declared before the monitoring object and therefore destroyed after it, so the sink
        // still exists while the monitoring object is being destroyed.
        ara::log::CaptureSink capture;
        PHMAliveMonitoring monitoring(kShortAliveCycle);
        monitoring.Init();
        modeCase.report(monitoring);
        monitoring.StopPhmAliveThread();
        EXPECT_EQ(ReportsBesidesAlive(), modeCase.calls);
        // Covers everything logged in this round, including lines from the alive thread.
        EXPECT_FALSE(capture.ContainsFragment("FAILED"));
    }
}

TEST_F(PHMAliveMonitoringTest, WithoutInitEveryHealthModeFailsAndReportsNothing) {
    for (const auto& modeCase : HealthModeCases()) {
        SCOPED_TRACE(modeCase.name);
        ara::log::CaptureSink capture;
        PHMAliveMonitoring monitoring(kShortAliveCycle);
        modeCase.report(monitoring);
        EXPECT_TRUE(HasLine(capture, "PHMM", modeCase.failedLine));
    }
    // Checked once after the loop: the recorder is not reset between the cases, so a call made by
    // any of the four would still be seen here.
    EXPECT_TRUE(PlatformCallRecorder::Instance().Calls().empty());
}

TEST_F(PHMAliveMonitoringTest, PlatformExceptionsAreLoggedAndFollowedByTheFailedLine) {
    for (const auto& modeCase : HealthModeCases()) {
        for (const Failure failure : {Failure::kRuntimeError, Failure::kOther}) {
            SCOPED_TRACE(std::string(modeCase.name) + (failure == Failure::kOther ? " other" : " runtime_error"));
            PlatformCallRecorder::Instance().Reset();
            ara::log::CaptureSink capture;
            PHMAliveMonitoring monitoring(kShortAliveCycle);
            monitoring.Init();
            // The alive thread is stopped before the failure is set. Otherwise it could hit the
            // same failing "CheckpointReached" and add log lines of its own after the one expected
            // to be last.
            monitoring.StopPhmAliveThread();
            // The first call of the report throws, whichever it is.
            PlatformCallRecorder::Instance().Fail(modeCase.calls.front().operation, failure);
            modeCase.report(monitoring);

            // Only the runtime_error carries a text to append. For INIT the line ends in "in phase
            // INIT: SetHealthMode refused by the platform"; with the other failure it stops at "in
            // phase INIT".
            const std::string expected =
                failure == Failure::kRuntimeError
                    ? std::string(modeCase.exceptionText) + ": " + modeCase.calls.front().operation +
                          " refused by the platform"
                    : std::string(modeCase.exceptionText);
            EXPECT_TRUE(HasLine(capture, modeCase.exceptionContext, expected));
            EXPECT_TRUE(HasLine(capture, "PHMM", modeCase.failedLine));
            const auto lines = capture.Lines();
            // Guards the access to the last line and demands both the exception line and the
            // failed line.
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines.back().text, modeCase.failedLine);
        }
    }
}

TEST_F(PHMAliveMonitoringTest, AliveThreadReportsUntilStoppedAndSurvivesPlatformFailures) {
    ara::log::CaptureSink capture;
    PHMAliveMonitoring monitoring(kShortAliveCycle);
    monitoring.Init();
    // A second Init while the thread runs starts no second thread.
    monitoring.Init();
    // More than one checkpoint is needed to show that the thread repeats its report.
    ASSERT_TRUE(pnc::test::Eventually([] { return AliveCheckpoints() >= 3; }));

    PlatformCallRecorder::Instance().Fail("CheckpointReached");
    const std::string failure =
        "PHMAliveMonitoring::Init thread Exception at reporting PHM checkpoint: CheckpointReached refused by the "
        "platform";
    // A second failure line can appear only if the thread kept going after the first exception.
    ASSERT_TRUE(pnc::test::Eventually([&] { return capture.Count(failure) >= 2; }));

    // The stop is requested while the checkpoints are still failing, so it has to work in that
    // state too.
    pnc::test::BoundedThread stopper([&] { monitoring.StopPhmAliveThread(); });
    stopper.Join();
    EXPECT_TRUE(monitoring.Read_stopPhmAliveThread());
}

TEST_F(PHMAliveMonitoringTest, NoAliveCheckpointFollowsTheStop) {
    PHMAliveMonitoring monitoring(kShortAliveCycle);
    monitoring.Init();
    ASSERT_TRUE(pnc::test::Eventually([] { return AliveCheckpoints() >= 1; }));
    monitoring.StopPhmAliveThread();
    const std::size_t atStop = AliveCheckpoints();
    // Reports a checkpoint with 60024, which the count ignores, so only a late alive checkpoint
    // could change it. The second stop shows that stopping again is allowed.
    monitoring.SetHealthMode_SHUTDOWN_END();
    monitoring.StopPhmAliveThread();
    EXPECT_EQ(AliveCheckpoints(), atStop);
}

TEST_F(PHMAliveMonitoringTest, DestructionStopsAndJoinsARunningAliveThread) {
    // As when an exception leaves start-up while the alive thread runs.
    pnc::test::BoundedThread owner([] {
        PHMAliveMonitoring monitoring(kShortAliveCycle);
        monitoring.Init();
        // Waits until the thread has really reported, so that the object leaves its scope with the
        // thread running and without any call to StopPhmAliveThread.
        if (!pnc::test::Eventually([] { return AliveCheckpoints() >= 1; })) {
            throw std::runtime_error("no alive checkpoint");
        }
    });
    owner.Join();
    const std::size_t afterDestruction = AliveCheckpoints();
    EXPECT_GE(afterDestruction, 1u);
}

}  // namespace
