/*
 * Runs the diagnostics component under parallel load and checks what must hold however the threads
 * interleave. Callers, readers and a writer work in bounded threads that stop on an atomic flag,
 * which the test sets once the work they accompany is over. The three tests check that no count is
 * lost, that a record read from outside never shows half a batch, and that the component can be
 * released while reads are still arriving.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/binding/Communication_error.h"
#include "tests/common/BoundedThread.h"
#include "tests/diagnostics/CommandCatalogue.h"
#include "tests/diagnostics/DiagnosticsHarness.h"
#include "tests/platform/com/Bytes.h"

namespace pnc::diag::test {
namespace {

using namespace std::chrono_literals;

// Flags are left unchecked at the end because their values depend on which caller came last.
// Counters add up to the same sum in any order, so they can be predicted exactly.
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
                // Caller k starts at row 7k and wraps at the 56 rows: caller 7 starts at row 49
                // and reaches row 0 on its eighth call. The callers overlap, so the same commands
                // arrive from several threads.
                const CommandRow& row = catalogue[(caller * 7 + call) % catalogue.size()];
                // Row 48 has no operation to call. Skipping it still uses up a call number, so the
                // alternation of active and inactive calls is not shifted.
                if (!row.call) {
                    continue;
                }
                const bool active = call % 2 == 0;
                row.call(*m_diag, active ? ERROR_STATUS::ERROR_ACTIVE : ERROR_STATUS::ERROR_NOT_ACTIVE);
                if (active && row.counter >= 0) {
                    // Each caller writes to its own inner vector and the outer one is not resized,
                    // so no lock is needed. The sums are read after the callers have been joined.
                    ++counted[caller][row.counter];
                }
            }
        }));
    }
    auto untilCallersAreDone = [&](auto step) {
        // The step is captured by value because the parameter is gone once this helper returns,
        // while the thread goes on using it. The flag is captured by reference so that the loop
        // sees it change.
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
    // The callers are joined before the flag is set, so the background loops run beside them to
    // the end. Joining those loops first would wait for a flag that nobody has set.
    for (auto& thread : threads) {
        thread->Join();
    }
    callersDone = true;
    getters->Join();
    dtcSetters->Join();
    initMonitors->Join();

    // Applied in order after everything before it.
    Apply([&] { m_diag->ResetPncCauseFailureAdaptiveDatabusServiceImplausible(); });
    // Just the active calls with a counter were noted, so inactive calls, resetters and the final
    // reset must add nothing to these sums.
    std::vector<unsigned> expected(39, 0);
    for (const auto& each : counted) {
        for (std::size_t index = 0; index < expected.size(); ++index) {
            expected[index] += each[index];
        }
    }
    EXPECT_EQ(CountersByIndex(*m_diag), expected);
}

TEST_F(DiagnosticsTest, AFlagRecordShowsWholeBatchesWhileReadersAndAWriterRunTogether) {
    Start(MakePersistence());
    std::atomic<bool> writerDone{false};
    std::mutex mutex;
    std::vector<std::string> torn;
    std::atomic<int> reads{0};
    std::vector<std::unique_ptr<pnc::test::BoundedThread>> readers;
    for (int reader = 0; reader < 8; ++reader) {
        readers.push_back(std::make_unique<pnc::test::BoundedThread>([&] {
            DidTester tester;
            while (!writerDone.load()) {
                const auto reply = tester.Read("0808");
                // A reply that a loaded machine delays past the proxy's wait
                // holds no record to judge.
                if (reply.code != rin::com::someip::Return_code::E_OK) {
                    continue;
                }
                const auto& record = reply.payload;
                ++reads;
                // The setters go in byte order and the resetter clears all six: k ones, then zeros.
                std::size_t ones = 0;
                // After three setters the record is 1 1 1 0 0 0, which is whole. A record such as
                // 1 0 1 0 0 0 fits no point of the sequence, because the second setter runs before
                // the third, and it is kept as torn.
                while (ones < record.size() && record[ones] == 1) {
                    ++ones;
                }
                bool whole = record.size() == 6;
                for (std::size_t i = ones; i < record.size(); ++i) {
                    whole = whole && record[i] == 0;
                }
                if (!whole) {
                    // All eight readers share the list of torn records, so adding to it needs the
                    // lock; the read count is atomic instead.
                    std::lock_guard<std::mutex> lock(mutex);
                    torn.push_back(pnc::test_service::ToHex(record));
                }
            }
        }));
    }
    pnc::test::BoundedThread writer([&] {
        for (int round = 0; round < 30; ++round) {
            m_diag->SetFailureInstallationContractFailedInstallationGeneric(ERROR_STATUS::ERROR_ACTIVE);
            m_diag->SetFailureInstallationContractFailedInvalidSignature(ERROR_STATUS::ERROR_ACTIVE);
            m_diag->SetFailureInstallationContractFailedInvalidCPSChain(ERROR_STATUS::ERROR_ACTIVE);
            m_diag->SetFailureInstallationContractFailedDecryptPrivateKey(ERROR_STATUS::ERROR_ACTIVE);
            m_diag->SetFailureInstallationContractFailedInvalidContractMemoryIndex(ERROR_STATUS::ERROR_ACTIVE);
            m_diag->SetFailureInstallationContractFailedInvalidContractCertificateChain(ERROR_STATUS::ERROR_ACTIVE);
            m_diag->ResetPncCauseFailureInstallationContract();
        }
    });
    writer.Join();
    // The setters merely queue their commands. This empty step waits until the worker has applied
    // them, so the readers stay active to the last batch and the counter below is final.
    Apply([] {});
    writerDone = true;
    for (auto& reader : readers) {
        reader->Join();
    }
    // Failed replies are skipped, so without this check the test could pass with no record judged.
    EXPECT_GT(reads.load(), 0);
    EXPECT_TRUE(torn.empty()) << (torn.empty() ? std::string() : torn.front());
    // Counter 28 belongs to the first setter of the round, which runs 30 times. The resetter
    // clears flags and leaves counters alone.
    EXPECT_EQ(CountersByIndex(*m_diag)[28], 30u);
}

TEST_F(DiagnosticsTest, ReleasedWhileReadsRunTheComponentGoesOnTheReleasingThread) {
    Start(MakePersistence());
    std::atomic<bool> released{false};
    std::atomic<int> reads{0};
    std::vector<std::unique_ptr<pnc::test::BoundedThread>> readers;
    for (const char* did : {"0802", "0808", "15f0", "15f1"}) {
        readers.push_back(std::make_unique<pnc::test::BoundedThread>([&, did] {
            DidTester tester;
            while (!released.load()) {
                try {
                    // Once the offers are withdrawn a read may throw. It is caught inside the loop
                    // so that the thread keeps sending requests until the flag ends it.
                    tester.Read(did);
                    ++reads;
                } catch (const rin::com::cpp_binding::Communication_error&) {
                    // The offers have stopped.
                }
            }
        }));
    }
    // Waiting for more than 20 completed reads makes sure that the release meets running traffic
    // and not threads that are still starting.
    ASSERT_TRUE(pnc::test::Eventually([&] { return reads.load() > 20; }));
    // This gives up the published reference and the reset below gives up the fixture's own. The
    // destruction must then happen inside that reset, which is why the log is checked without
    // waiting.
    DiagInterfaceImpl::ReleaseInstance();
    EXPECT_EQ(DiagInterfaceImpl::instance(), nullptr);
    m_diag.reset();
    // Dropped here, so no read on another thread ran the destruction.
    EXPECT_TRUE(m_log.Contains("~ DiagInterfaceImpl"));
    EXPECT_TRUE(m_log.Contains("~DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetimeSkeletonImpl"));
    // Set after the log checks, so the readers are still sending requests throughout the
    // destruction.
    released = true;
    for (auto& reader : readers) {
        reader->Join();
    }
}

}  // namespace
}  // namespace pnc::diag::test
