/*
 * Tests the diagnostics component from inside, through its getters, the stored counters, the log
 * and the reports that the event manager receives. A setter or resetter merely queues a command
 * and a worker carries it out later, so the tests wrap such calls in Apply and look at the results
 * after it returns. A mark taken in the log beforehand limits the comparison to the lines of one
 * step. Start-up, failed start-up, shutdown and missing persistence each have their own tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/common/BoundedThread.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/diagnostics/CommandCatalogue.h"
#include "tests/diagnostics/DiagnosticsHarness.h"

namespace pnc::diag::test {
namespace {

using namespace std::chrono_literals;
using Actions = std::vector<rin::dm::types::MonitorActionType>;
using Values = std::vector<unsigned>;

// Lines written when a command is queued carry the [DIAG] tag. Lines from carrying it out, such as
// those of the Setter methods, lack it, so this prefix tells the two apart.
const std::string kQueuedPrefix = "[DIAG]DiagInterfaceImpl::";

std::size_t CountPrefixed(const std::vector<std::string>& texts, const std::string& prefix) {
    std::size_t count = 0;
    for (const auto& text : texts) {
        // Searching backwards from position 0 can match just the beginning of the text, so a line
        // that holds the prefix further on is not counted.
        count += text.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

std::string CounterKey(int index) { return "ErrC" + std::to_string(index); }

// Walks the catalogue in order with one component and carries the expected state along. An effect
// that a command should not have therefore shows up in the comparison of all flags, all counters
// and all reports, and not merely in its own row.
TEST_F(DiagnosticsTest, EveryCommandDoesWhatTheCatalogueSays) {
    Start(MakePersistence());
    EventManager manager;
    Values flags = FlagsByCause(*m_diag);
    Values counters = CountersByIndex(*m_diag);
    std::map<std::string, Actions> actions;

    for (const auto& row : Catalogue()) {
        SCOPED_TRACE("command " + std::to_string(row.command));
        const std::size_t mark = Mark();
        if (row.call) {
            Apply([&] { row.call(*m_diag, ERROR_STATUS::ERROR_ACTIVE); });
        } else {
            // Command 48 has no operation, so its bare number is queued directly. It is invalid
            // like the fence, which gives the two invalid lines expected for this row.
            Apply([&] { m_diag->Queue(nullptr, static_cast<COMMAND_IDS>(row.command)); }, 1);
        }
        const auto texts = TextsSince(mark);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), kInvalidCommand), row.command == 48 ? 2 : 1)
            << "48 and the fence of Apply are invalid";
        // The first count finds any queue line and the second finds the expected one, so together
        // they rule out an additional line under another name. Command 33 is queued silently and
        // must have none.
        EXPECT_EQ(CountPrefixed(texts, kQueuedPrefix), row.queuedLog.empty() ? 0u : 1u);
        if (!row.queuedLog.empty()) {
            EXPECT_EQ(CountPrefixed(texts, kQueuedPrefix + row.queuedLog), 1u);
        }

        if (row.cause >= 0) {
            flags[row.cause] = 1;
        }
        // A setter has an empty range here and a resetter has no cause, so no row both sets and
        // clears flags.
        for (int cause = row.firstCleared; cause < row.firstCleared + row.clearedCount; ++cause) {
            flags[cause] = 0;
        }
        EXPECT_EQ(FlagsByCause(*m_diag), flags);

        if (row.counter >= 0) {
            ++counters[row.counter];
            // The stored value is compared with the same number as the counter in memory. The two
            // stay equal because both began at zero and no counter gets near its 16-bit limit
            // here.
            EXPECT_EQ(StoredValue(CounterKey(row.counter)), counters[row.counter]);
        }
        EXPECT_EQ(CountersByIndex(*m_diag), counters);

        // A row names a failed event or a passed one but not both, so the list has at most one
        // entry. An empty list is checked as well: such a command must report nothing.
        std::vector<std::string> reports;
        if (!row.failedDtc.empty()) {
            reports.push_back(row.failedDtc + " FAILED");
            // The event manager receives numbers instead of texts: 1 for failed and 0 for passed.
            actions[row.failedDtc].push_back(1);
        }
        if (!row.passedDtc.empty()) {
            reports.push_back(row.passedDtc + " PASSED");
            actions[row.passedDtc].push_back(0);
        }
        EXPECT_EQ(Reports(mark), reports);
    }
    EXPECT_TRUE(m_log.Contains("DiagInterfaceImpl::SetterFailureCommunicationErrorDiagnosticPushFailedCUbusy "
                               "m_commDiagPushErrors.failed_CU_busy=1"));

    // The event manager heard the same reports, and no others.
    for (const auto& dtc : kDtcInstances) {
        // The index operator creates an empty list for an event that was not reported, so those
        // events are checked for silence in the same loop.
        EXPECT_EQ(manager.Actions(dtc, actions[dtc].size()), actions[dtc]) << dtc;
    }
}

// The status is stored in the flag as its number, while counting and reporting depend on it being
// active. Three calls with active, not active and 2 leave the flag at 1, 0 and 2, but the counter
// stays at 1.
TEST_F(DiagnosticsTest, OnlyAnActiveStatusCountsAndReports) {
    Start(MakePersistence());
    Apply([&] { m_diag->SetFailureInstallationContractFailedInvalidSignature(ERROR_STATUS::ERROR_ACTIVE); });
    const std::size_t mark = Mark();
    Apply([&] { m_diag->SetFailureInstallationContractFailedInvalidSignature(ERROR_STATUS::ERROR_NOT_ACTIVE); });
    EXPECT_EQ(FlagsByCause(*m_diag)[7], 0u);
    Apply([&] { m_diag->SetFailureInstallationContractFailedInvalidSignature(static_cast<ERROR_STATUS>(2)); });
    EXPECT_EQ(FlagsByCause(*m_diag)[7], 2u);
    EXPECT_EQ(CountersByIndex(*m_diag)[29], 1u);
    EXPECT_EQ(StoredValue("ErrC29"), 1);
    EXPECT_TRUE(Reports(mark).empty());

    // The outdated root container has no flag: any status but active reports passed.
    Apply([&] { m_diag->SetFailureRootCertificateContainerOutdated(static_cast<ERROR_STATUS>(2)); });
    // The mark is still the earlier one, which is possible because nothing had been reported since
    // then.
    EXPECT_EQ(Reports(mark), std::vector<std::string>{"8495363 PASSED"});
}

// The counter in memory has 16 bits, so 65535 plus one becomes 0. The persistence adds to its own
// wider value and keeps 65536, which is 0x10000, and reading back its low 16 bits gives 0 again.
TEST_F(DiagnosticsTest, ACounterWrapsTo0AndThePersistenceCountsOnFromWhatItStored) {
    auto persistence = MakePersistence({{"ErrC0", 65535}});
    Start(persistence);
    EXPECT_EQ(CountersByIndex(*m_diag)[0], 65535u);
    Apply([&] {
        m_diag->SetFailureInstallationRootCertificateContainerFailedInstallationGeneric(ERROR_STATUS::ERROR_ACTIVE);
    });
    EXPECT_EQ(CountersByIndex(*m_diag)[0], 0u);
    // Handed 0, the persistence stores its own value plus one, which reads back as its low 16 bits.
    EXPECT_EQ(StoredValue("ErrC0"), 65536);
    EXPECT_EQ(std::get<0>(persistence->GetStructsTuple()).failed_installation_generic_counter, 0u);
}

TEST_F(DiagnosticsTest, TheWorkerAppliesCommandsInCallOrderEachSetterWithItsOwnStatus) {
    Start(MakePersistence());
    std::size_t mark = Mark();
    // Both calls queue the same command with the same status. Two counts and two reports show that
    // equal commands are not merged.
    Apply([&] {
        m_diag->SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex(ERROR_STATUS::ERROR_ACTIVE);
        m_diag->SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex(ERROR_STATUS::ERROR_ACTIVE);
    });
    EXPECT_EQ(CountersByIndex(*m_diag)[34], 2u);
    EXPECT_EQ(StoredValue("ErrC34"), 2);
    EXPECT_EQ(Reports(mark), (std::vector<std::string>{"8495368 FAILED", "8495368 FAILED"}));

    mark = Mark();
    // Six commands go in together, including one flag that is set, cleared and written again.
    // Applied in another order, or with a status shared between them, they would give different
    // results below.
    Apply([&] {
        m_diag->SetFailureInstallationContractFailedInstallationGeneric(ERROR_STATUS::ERROR_ACTIVE);
        m_diag->SetFailureInstallationContractFailedInvalidSignature(static_cast<ERROR_STATUS>(2));
        m_diag->SetFailureInstallationContractFailedInvalidCPSChain(ERROR_STATUS::ERROR_ACTIVE);
        m_diag->ResetPncCauseFailureInstallationContract();
        m_diag->SetFailureInstallationContractFailedDecryptPrivateKey(ERROR_STATUS::ERROR_ACTIVE);
        m_diag->SetFailureInstallationContractFailedInstallationGeneric(ERROR_STATUS::ERROR_NOT_ACTIVE);
    });
    const Values flags = FlagsByCause(*m_diag);
    // Traced for flags 6 to 11: the first three calls give 1 2 1 0 0 0, the resetter clears all
    // six, the next call sets flag 9, and the last writes 0 to flag 6.
    EXPECT_EQ(Values(flags.begin() + 6, flags.begin() + 12), (Values{0, 0, 0, 1, 0, 0}));
    const Values counters = CountersByIndex(*m_diag);
    // Counters 28 to 33 follow the active calls alone: one each for the first, third and fifth
    // call. The call with status 2 counts nothing, and the resetter takes nothing back.
    EXPECT_EQ(Values(counters.begin() + 28, counters.begin() + 34), (Values{1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(Reports(mark),
              (std::vector<std::string>{"8495366 FAILED", "8495366 FAILED", "8495366 PASSED", "8495366 FAILED"}));
}

TEST_F(DiagnosticsTest, StopLeavesTheWorkerRunningButStoppingEndsItForGood) {
    Start(MakePersistence());
    m_diag->Run();
    // Stop changes what IsRunning answers but does not end the worker, so the command after it is
    // still applied. The call to uninitialize below is what ends it.
    m_diag->Stop();
    EXPECT_FALSE(m_diag->IsRunning());
    Apply([&] { m_diag->SetFailureInstallationContractFailedInvalidSignature(ERROR_STATUS::ERROR_ACTIVE); });
    EXPECT_EQ(FlagsByCause(*m_diag)[7], 1u);

    m_diag->uninitialize();
    // Read after the worker has ended, so any later increase would mean that it woke up again.
    const std::size_t batches = m_log.Count(kWaitExited);
    // The calls run in a thread with a time limit, so a call that blocks without a worker fails
    // the test after five seconds instead of hanging it.
    pnc::test::BoundedThread caller([&] {
        m_diag->SetFailureInstallationContractFailedDecryptPrivateKey(ERROR_STATUS::ERROR_ACTIVE);
        m_diag->ResetPncCauseFailureInstallationContract();
    });
    caller.Join(5s);
    // Gives a worker that was wrongly still alive time to wake up and leave a trace before the
    // counts are compared.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_log.Count(kWaitExited), batches);
    // Flag 7 keeps its 1 although the resetter was called, and flag 9 stays 0: neither command was
    // applied after the end.
    EXPECT_EQ(FlagsByCause(*m_diag)[7], 1u);
    EXPECT_EQ(FlagsByCause(*m_diag)[9], 0u);
    EXPECT_EQ(CountersByIndex(*m_diag)[31], 0u);
}

TEST_F(DiagnosticsTest, StartUpLoadsTheStoredCountersOnceAndPublishesTheComponent) {
    auto persistence = MakePersistence({{"ErrC27", 300}});
    EXPECT_EQ(DiagInterfaceImpl::instance(), nullptr);
    Start(persistence);
    EXPECT_EQ(DiagInterfaceImpl::instance(), m_diag);
    unsigned short counter = 0;
    // Counter 27 was stored as 300, so this value shows that start-up loaded the persistence
    // before any command raised a counter.
    m_diag->GetFailureCommunicationErrorRevocationVehicleCerttificateLifetimeFailedInvalidActionIdCounter(counter);
    EXPECT_EQ(counter, 300u);
    ASSERT_TRUE(m_log.Contains("[DIAG]DiagInterfaceImpl::initialize end"));

    // A second call after a successful start does nothing: there is no second begin line, and a
    // single worker is waiting.
    m_diag->InitComponentsFactory();
    EXPECT_EQ(m_log.Count("[DIAG]DiagInterfaceImpl::initialize begin"), 1u);
    EXPECT_TRUE(pnc::test::Eventually([&] { return m_log.Count(kWaiting) == 1; }));

    // Released, the component goes with its last holder, and instance() is empty again.
    DiagInterfaceImpl::ReleaseInstance();
    EXPECT_EQ(DiagInterfaceImpl::instance(), nullptr);
    // The fixture still holds the component here, so it must be alive. The destructor line may
    // appear only after the reset that follows.
    EXPECT_FALSE(m_log.Contains("~ DiagInterfaceImpl"));
    m_diag.reset();
    EXPECT_TRUE(m_log.Contains("~ DiagInterfaceImpl"));
    EXPECT_EQ(m_log.Count("~DiagnosticMonitor"), 14u);
}

// The product's deployment without the monitors: the data identifiers are offered, the DTC events fail.
void DeployWithoutMonitors(pnc::test::ScratchEtcDir& etc) {
    std::ifstream product(std::string(PNC_ETC_SOURCE_DIR) + "/someip_deployment.json");
    auto deployment = nlohmann::json::parse(product);
    auto& services = deployment.at("services");
    // remove_if moves the services to keep to the front, and erase cuts off what is left behind
    // them. The changed deployment goes to the scratch directory, so the product's own file is not
    // touched.
    services.erase(std::remove_if(services.begin(), services.end(),
                                  [](const auto& service) {
                                      return service.at("service") == "rin::dm::dem::DiagnosticMonitor";
                                  }),
                   services.end());
    etc.Write("someip_deployment.json", deployment.dump());
}

TEST_F(DiagnosticsTest, AFailedInitialisationCanBeTriedAgainWithTheSameWorker) {
    pnc::test::ScratchEtcDir etc;
    // The deployment has to be in place before the component is initialised, since the missing
    // events are what makes that fail.
    DeployWithoutMonitors(etc);
    m_diag = std::make_shared<TestableDiagInterface>();
    EXPECT_THROW(m_diag->InitComponentsFactory(), std::invalid_argument);
    // The second attempt must fail in the same way as the first. This shows that a failed start is
    // not remembered as finished, so a caller can try again.
    EXPECT_THROW(m_diag->InitComponentsFactory(), std::invalid_argument);
    EXPECT_FALSE(m_diag->IsFactoryDone());
    EXPECT_EQ(DiagInterfaceImpl::instance(), nullptr);
    ASSERT_TRUE(pnc::test::Eventually([&] { return m_log.Count(kWaiting) == 1; }));
    // A second worker might start a little later than the first, so the count is checked again
    // after a short wait.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_log.Count(kWaiting), 1u) << "one worker";
}

// The worker runs although the start failed and the events of the DTCs are missing: their reports are
// logged as errors, and the causes are still counted.
TEST_F(DiagnosticsTest, AfterAFailedStartAReportToAMissingDtcEventIsAnError) {
    pnc::test::ScratchEtcDir etc;
    DeployWithoutMonitors(etc);
    m_diag = std::make_shared<TestableDiagInterface>();
    EXPECT_THROW(m_diag->InitComponentsFactory(), std::invalid_argument);
    // The message names the event by its slot number and not by its DTC, so the expected text is
    // built from the same constant.
    const std::string missing = "DiagInterfaceImpl::ReportDtc: DTC event " +
                                std::to_string(dtc::kDtcSlot<dtc::InstallContract>) + " not available";
    m_diag->SetDTCInstallationOfContract(DTC_STATUS::DTC_FAILED);
    Apply([&] { m_diag->SetFailureInstallationContractFailedInvalidSignature(ERROR_STATUS::ERROR_ACTIVE); });
    // The direct DTC setter gives one line and the failure setter gives the other. The failed
    // report does not stop the second command, as the flag and the counter below show.
    EXPECT_EQ(m_log.Count(missing), 2u);
    EXPECT_EQ(FlagsByCause(*m_diag)[7], 1u);
    EXPECT_EQ(CountersByIndex(*m_diag)[29], 1u);
}

TEST_F(DiagnosticsTest, WithoutPersistenceCountersCountInMemoryAndEveryCountSaysSo) {
    Start(nullptr);
    EXPECT_EQ(m_log.Count("DiagInterfaceImpl::ReadPersistenceInfoAtStartup: Persistance pointer is NULL"), 1u);
    // Two rounds show that the missing persistence is logged for every count and not just once,
    // and that the counter in memory still goes on from 1 to 2.
    for (int i = 0; i < 2; ++i) {
        Apply([&] {
            m_diag->SetFailureInstallationRootCertificateContainerFailedInstallationGeneric(
                ERROR_STATUS::ERROR_ACTIVE);
        });
    }
    EXPECT_EQ(CountersByIndex(*m_diag)[0], 2u);
    const std::string text =
        "DiagInterfaceImpl::SetterFailureInstallationRootCertificateContainerFailedInstallationGeneric: Persistance "
        "pointer is NULL";
    std::size_t errors = 0;
    for (const auto& line : m_log.Lines()) {
        // Text and level are checked together, so the same message logged at a lower level would
        // not be counted.
        errors += line.text == text && line.level == ara::log::LogLevel::kError ? 1 : 0;
    }
    EXPECT_EQ(errors, 2u);
}

}  // namespace
}  // namespace pnc::diag::test
