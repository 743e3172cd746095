#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "tests/common/BoundedThread.h"
#include "tests/diagnostics/CommandCatalogue.h"
#include "tests/diagnostics/DiagnosticsHarness.h"

namespace pnc::diag::test {
namespace {

using namespace std::chrono_literals;

TEST_F(DiagnosticsTest, SettersResettersGettersDtcSettersAndInitMonitorsRunTogether) {
    Start(MakePersistence());
    EventManager manager;
    const auto& catalogue = Catalogue();
    constexpr int kCallers = 8;
    constexpr int kCallsEach = 40;

    // Caller k walks the catalogue from its own place; every second call is inactive.
    std::vector<std::vector<unsigned>> counted(kCallers, std::vector<unsigned>(39, 0));
    std::atomic<bool> callersDone{false};
    std::vector<std::unique_ptr<pnc::test::BoundedThread>> threads;
    for (int caller = 0; caller < kCallers; ++caller) {
        threads.push_back(std::make_unique<pnc::test::BoundedThread>([&, caller] {
            for (int call = 0; call < kCallsEach; ++call) {
                const CommandRow& row = catalogue[(caller * 7 + call) % catalogue.size()];
                if (!row.call) {
                    continue;
                }
                const bool active = call % 2 == 0;
                row.call(*m_diag, active ? ERROR_STATUS::ERROR_ACTIVE : ERROR_STATUS::ERROR_NOT_ACTIVE);
                if (active && row.counter >= 0) {
                    ++counted[caller][row.counter];
                }
            }
        }));
    }
    auto untilCallersAreDone = [&](auto step) {
        return std::make_unique<pnc::test::BoundedThread>([&, step] {
            while (!callersDone.load()) {
                step();
            }
        });
    };
    auto getters = untilCallersAreDone([&] {
        FlagsByCause(*m_diag);
        CountersByIndex(*m_diag);
    });
    auto dtcSetters = untilCallersAreDone([&] {
        m_diag->SetDTCInstallationOfContract(DTC_STATUS::DTC_FAILED);
        m_diag->SetDTCCommunicationErrorReportingUnvalidatableRootCertificates(DTC_STATUS::DTC_PASSED);
    });
    auto initMonitors = untilCallersAreDone([&] {
        manager.InitMonitor("8495366", 1);
        manager.InitMonitor("8495584", 2);
    });
    for (auto& thread : threads) {
        thread->Join();
    }
    callersDone = true;
    getters->Join();
    dtcSetters->Join();
    initMonitors->Join();

    // Applied in order after everything before it.
    Apply([&] { m_diag->ResetPncCauseFailureAdaptiveDatabusServiceImplausible(); });
    std::vector<unsigned> expected(39, 0);
    for (const auto& each : counted) {
        for (std::size_t index = 0; index < expected.size(); ++index) {
            expected[index] += each[index];
        }
    }
    EXPECT_EQ(CountersByIndex(*m_diag), expected);
}

}  // namespace
}  // namespace pnc::diag::test
