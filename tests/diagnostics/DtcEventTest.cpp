/*
 * Drives the DTC event classes through one common scenario and checks both the log lines they
 * write and the action values that reach an event manager. A table pairs the expected texts of a
 * class with callables for its own functions, so one loop can handle test methods of different
 * names and types. The log captured by the fixture is shared state: the loop empties it after each
 * step, while the later tests count or search the lines gathered in it. Those tests offer an
 * event's service first and make the EventManager for it afterwards, then compare the actions the
 * manager received.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/DtcEvents.h"
#include "tests/diagnostics/DiagnosticsHarness.h"

namespace pnc::diag::test {
namespace {

using Actions = std::vector<rin::dm::types::MonitorActionType>;
using Texts = std::vector<std::string>;

// The texts one DTC event class writes, in its own words.
struct DtcTexts {
    // Key of the DTC as text. The loop also builds the monitor's report line from it, for example
    // "DTC:8495360 FAILED".
    std::string instance;
    // Written first in every run of the detected test, whether or not there is a status or a
    // monitor, so it leads the expected list of each run.
    std::string entry;
    std::string failed;  // empty: none
    std::string passed;  // empty: none
    // Follows the entry text when the event has no monitor. It then stands in place of both the
    // result text and the report lines.
    std::string noMonitor;
    // Follows the entry text when the test runs before a status has been set.
    std::string noData;  // empty: none
    std::string destructor;
};

// A DTC event class with its texts, reached through its own operations.
struct DtcRow {
    DtcTexts texts;
    // Returns the base type so that rows of different classes fit into one vector. The shared_ptr
    // is a second owner besides the class's own reference.
    std::function<std::shared_ptr<dtc::DtcEvent>()> getInstance;
    // Accepts a DtcEvent by its base type but must be given the event of the same row, because the
    // callable casts it down without a check.
    std::function<bool(dtc::DtcEvent&)> detectedTest;
    // Drops the reference held by the class; the event lives on as long as a caller still holds
    // one.
    std::function<void()> releaseInstance;
};

// Builds a row by wrapping the static functions and the member function of Event in lambdas with
// uniform signatures. Event has to be named by the caller so that getInstance and ReleaseInstance
// can be found. The static_cast to Event& has no runtime check, so passing an event of another row
// would be undefined behaviour; the loop avoids this by taking the event and the test from the
// same row.
template <typename Event>
DtcRow Row(DtcTexts texts, bool (Event::*test)()) {
    return DtcRow{std::move(texts), [] { return Event::getInstance(); },
                  [test](dtc::DtcEvent& event) { return (static_cast<Event&>(event).*test)(); },
                  [] { Event::ReleaseInstance(); }};
}

// The rows are compared with the log as whole strings, so prefix, punctuation and spacing all
// count, including the leading space in the entry text of 8495363. A new event class is covered by
// the loop test as soon as it has a row here.
const std::vector<DtcRow>& AllDtcRows() {
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid while a test walks through the rows.
    static const std::vector<DtcRow> rows{
        Row<dtc::InstallRootCertifContainer>(
            {"8495360", "InstallRootCertifContainer::InstallRootCertifContainerDetectedTest",
             "[DIAG]InstallRootCertifContainer::InstallRootCertifContainerDetectedTest(): Test FAILED",
             "[DIAG]InstallRootCertifContainer::InstallRootCertifContainerDetectedTest(): Test PASSED",
             "[DIAG]InstallRootCertifContainer::InstallRootCertifContainerDetectedTest "
             "this->m_pDiagMonitorInstallRootCertifContainer is NULL",
             "[DIAG]InstallRootCertifContainer::InstallRootCertifContainerDetectedTest(): data not collected",
             "~InstallRootCertifContainer"},
            &dtc::InstallRootCertifContainer::InstallRootCertifContainerDetectedTest),
        Row<dtc::CommErrInstallVehCertif>(
            {"8495361", "[DIAG]DiagnosticMonitor::CommErrInstallVehCertifDetectedTest",
             "[DIAG]CommErrInstallVehCertif::CommErrInstallVehCertifDetectedTest(): Test FAILED",
             "[DIAG]CommErrInstallVehCertif::CommErrInstallVehCertifDetectedTest(): Test PASSED",
             "[DIAG]CommErrInstallVehCertif::CommErrInstallVehCertifDetectedTest-this->m_pDiagMonitorInstallVehCertif "
             "is NULL",
             "[DIAG]CommErrInstallVehCertif::CommErrInstallVehCertifDetectedTest() : data not collected",
             "~CommErrInstallVehCertif"},
            &dtc::CommErrInstallVehCertif::CommErrInstallVehCertifDetectedTest),
        Row<dtc::ErrorInstallVehCertif>(
            {"8495362", "ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest",
             "[DIAG]ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest(): Test FAILED",
             "ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest(): Test PASSED",
             "[DIAG]ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest this->m_pDiagMonitorErrInstallVehCertif is "
             "NULL",
             "[DIAG]ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest(): data not collected yet",
             "~ErrorInstallVehCertif"},
            &dtc::ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest),
        Row<dtc::RootCertifContainerOutdatedTimeoutRCC>(
            {"8495363", " RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest",
             "[DIAG]RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest: Test "
             "FAILED",
             "[DIAG]RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest: Test "
             "PASSED",
             "[DIAG]RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest "
             "this->m_pDiagMonitorRootCertifContainerOutdatedTimeoutRCC is NULL",
             "[DIAG]RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest: data "
             "not collected yet",
             "~RootCertifContainerOutdatedTimeoutRCC"},
            &dtc::RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest),
        Row<dtc::GenricCommErrRevokeVehCertif>(
            {"8495364", "[DIAG]DiagnosticMonitor::CommErrRevokeVehCertifDetectedTest",
             "[DIAG]CommErrInstallVehCertif::CommErrRevokeVehCertifDetectedTest(): Test FAILED",
             "[DIAG]CommErrInstallVehCertif::CommErrRevokeVehCertifDetectedTest(): Test PASSED",
             "[DIAG]CommErrInstallVehCertif::CommErrRevokeVehCertifDetectedTest-this->m_pDiagMonitorRevokeVehCertif is "
             "NULL",
             "[DIAG]CommErrInstallVehCertif::CommErrRevokeVehCertifDetectedTest() : data not collected",
             "~GenricCommErrRevokeVehCertif"},
            &dtc::GenricCommErrRevokeVehCertif::GenericCommErrRevokeVehCertifDetectedTest),
        Row<dtc::DeletionVehKeyPair>(
            {"8495365", "[DIAG]DeletionVehKeyPair::DeletionVehKeyPairDetectedTest",
             "[DIAG]DeletionVehKeyPair::DeletionVehKeyPairDetectedTest(): Test FAILED",
             "[DIAG]DeletionVehKeyPair::DeletionVehKeyPairDetectedTest(): Test PASSED",
             "[DIAG]DeletionVehKeyPair::DeletionVehKeyPairDetectedTest this->m_pDiagMonitorDeletionVehKeyPair is NULL",
             "", "~DeletionVehKeyPair"},
            &dtc::DeletionVehKeyPair::DeletionVehKeyPairDetectedTest),
        Row<dtc::InstallContract>(
            {"8495366", "[DIAG]InstallContract::InstallContractDetectedTest", "", "",
             "[DIAG]InstallContract::InstallContractDetectedTest this->m_pDiagMonitorInstallContract is NULL",
             "[DIAG]InstallContract::InstallContractDetectedTest(): data not collected yet", "~InstallContract"},
            &dtc::InstallContract::InstallContractDetectedTest),
        Row<dtc::GenericCommErrRevokeContract>(
            {"8495367", "[DIAG]DiagnosticMonitor::CommErrRevokeContractDetectedTest",
             "[DIAG]GenricCommErrRevokeContract::GenericCommErrRevokeContractDetectedTest(): Test FAILED",
             "[DIAG]GenricCommErrRevokeContract::GenericCommErrRevokeContractDetectedTest(): Test PASSED",
             "[DIAG]GenricCommErrRevokeContract::GenericCommErrRevokeContractDetectedTest-"
             "this->m_pDiagMonitorInstallVehCertif is NULL",
             "[DIAG]GenricCommErrRevokeContract::GenericCommErrRevokeContractDetectedTest() : data not collected",
             "~GenericCommErrRevokeContract"},
            &dtc::GenericCommErrRevokeContract::GenericCommErrRevokeContractDetectedTest),
        Row<dtc::DeletionOfRequestedContract>(
            {"8495368", "[DIAG]DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest()",
             "[DIAG]DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest(): Test FAILED",
             "[DIAG]DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest(): Test PASSED",
             "[DIAG]DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest() "
             "this->m_pDiagMonitorDeletionOfRequestedContract is NULL",
             "[DIAG]DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest(): data not collected yet",
             "~DeletionOfRequestedContract"},
            &dtc::DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest),
        Row<dtc::CommErrReportingUnvalidatableRootCertificate>(
            {"8495584",
             "[DIAG]CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest",
             "[DIAG]CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest(): Test "
             "FAILED",
             "[DIAG]CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest(): Test "
             "PASSED",
             "[DIAG]CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest "
             "this->m_pDiagMonitorUnvalidRootCertif is NULL",
             "[DIAG]CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest() data "
             "not collected yet",
             "~CommErrReportingUnvalidatableRootCertificate"},
            &dtc::CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest),
        Row<dtc::GenericCommErrDiagPush>(
            {"8495585", "[DIAG]GenericCommErrDiagPush::GenericCommErrDiagPushDetectedTest",
             "[DIAG]GenericCommErrDiagPush::GenericCommErrDiagPushDetectedTest(): Test FAILED",
             "[DIAG]GenericCommErrDiagPush::GenericCommErrDiagPushDetectedTest(): Test PASSED",
             "[DIAG]GenericCommErrDiagPush::GenericCommErrDiagPushDetectedTest "
             "this->m_pDiagMonitorGenericCommErrDiagPush is NULL",
             "", "~GenericCommErrDiagPush"},
            &dtc::GenericCommErrDiagPush::GenericCommErrDiagPushDetectedTest),
        Row<dtc::AdaptiveServRegNotReached>(
            {"8495586", "[DIAG]DiagnosticMonitor::AdaptiveServRegNotReachedDetectedTest",
             "[DIAG]AdaptiveServRegNotReached::AdaptiveServRegNotReachedDetectedTest(): Test FAILED",
             "[DIAG]AdaptiveServRegNotReached::AdaptiveServRegNotReachedDetectedTest(): Test PASSED",
             "[DIAG]AdaptiveServRegNotReached::AdaptiveServRegNotReachedDetectedTest-"
             "this->m_pDiagMonitorInstallVehCertif is NULL",
             "[DIAG]AdaptiveServRegNotReached::AdaptiveServRegNotReachedDetectedTest() : data not collected",
             "~AdaptiveServRegNotReached"},
            &dtc::AdaptiveServRegNotReached::AdaptiveServRegNotReachedDetectedTest),
        Row<dtc::AdaptiveDatabusServiceNotAvailable>(
            {"8495587", "[DIAG]DiagnosticMonitor::AdaptiveDatabusServiceNotAvailableDetectedTest",
             "[DIAG]AdaptiveDatabusServiceNotAvailable::AdaptiveDatabusServiceNotAvailableDetectedTest(): Test FAILED",
             "[DIAG]AdaptiveDatabusServiceNotAvailable::AdaptiveDatabusServiceNotAvailableDetectedTest(): Test PASSED",
             "[DIAG]AdaptiveDatabusServiceNotAvailable::AdaptiveDatabusServiceNotAvailableDetectedTest-"
             "this->m_pDiagMonitorAdaptiveDatabusServiceNotAvailable is NULL",
             "[DIAG]AdaptiveDatabusServiceNotAvailable::AdaptiveDatabusServiceNotAvailableDetectedTest() : data not "
             "collected",
             "~AdaptiveDatabusServiceNotAvailable"},
            &dtc::AdaptiveDatabusServiceNotAvailable::AdaptiveDatabusServiceNotAvailableDetectedTest),
        Row<dtc::AdaptiveDatabusServiceImplausible>(
            {"8495588", "[DIAG]DiagnosticMonitor::AdaptiveDatabusServiceImplausibleDetectedTest",
             "[DIAG]AdaptiveDatabusServiceImplausible::AdaptiveDatabusServiceImplausibleDetectedTest(): Test FAILED",
             "[DIAG]AdaptiveDatabusServiceImplausible::AdaptiveDatabusServiceImplausibleDetectedTest(): Test PASSED",
             "[DIAG]AdaptiveDatabusServiceImplausible::AdaptiveDatabusServiceImplausibleDetectedTest-"
             "this->m_pDiagMonitorAdaptiveDatabusServiceImplausible is NULL",
             "[DIAG]AdaptiveDatabusServiceImplausible::AdaptiveDatabusServiceImplausibleDetectedTest() : data not "
             "collected",
             "~AdaptiveDatabusServiceImplausible"},
            &dtc::AdaptiveDatabusServiceImplausible::AdaptiveDatabusServiceImplausibleDetectedTest),
    };
    return rows;
}

// The texts of the diagnostics' context ("PNC") logged since the last call.
class PncLines {
public:
    // Keeps a reference only, so the sink has to outlive this object.
    explicit PncLines(ara::log::CaptureSink& log) : m_log(log) {}
    // Copies the matching texts in the order they were logged and then empties the sink. Two calls
    // in a row therefore give the new lines first and an empty list second.
    Texts Take() {
        Texts texts;
        for (const auto& line : m_log.Lines()) {
            // Lines of another context or level are left out, so they cannot upset a comparison of
            // the full list.
            if (line.context == "PNC" && line.level == ara::log::LogLevel::kInfo) {
                texts.push_back(line.text);
            }
        }
        // Clears the whole sink, including the lines filtered out above. A later Count on the same
        // log would no longer find anything logged before this call.
        m_log.Clear();
        return texts;
    }

private:
    ara::log::CaptureSink& m_log;
};

// Removes the empty strings that stand for "no such text" in the table. For 8495365, which has no
// text for missing data, {entry, ""} becomes {entry}; without this step the expected list would
// have two elements against one logged line.
Texts Without(Texts texts) {
    texts.erase(std::remove(texts.begin(), texts.end(), std::string()), texts.end());
    return texts;
}

// Takes every class through the same life: no status, failed, passed, a direct repeat, monitor
// removed, destroyed. The order matters, since each step builds on the status and the monitor left
// by the one before.
TEST_F(DiagnosticsTest, EveryDtcEventWritesItsOwnTexts) {
    PncLines lines(m_log);
    for (const auto& each : AllDtcRows()) {
        const DtcTexts& row = each.texts;
        // Adds the DTC number to failure messages; the loop body is the same for all rows, so a
        // line number alone would not tell which class failed.
        SCOPED_TRACE(row.instance);
        // Discards what was logged earlier. The next Take comes only after getInstance, so
        // creating an event must not write an info line of its own.
        lines.Take();
        auto event = each.getInstance();
        EXPECT_EQ(event, each.getInstance()) << "one instance per class";
        const std::string report = "[DIAG]DiagnosticMonitor::SetTestResult: DTC:" + row.instance;
        const std::string send = "[DIAG]DiagnosticMonitor::SendMonitorAction";

        // No status has been set, so the test returns false and nothing is sent: the expected list
        // ends without the two monitor lines.
        EXPECT_FALSE(each.detectedTest(*event));
        EXPECT_EQ(lines.Take(), Without({row.entry, row.noData}));
        // Setting a status is enough to run the detected test and send the result. For 8495360 the
        // log then holds the entry text, the FAILED text, the SendMonitorAction line and
        // "DTC:8495360 FAILED", in this order.
        event->SetDTCStatus(DTC_STATUS::DTC_FAILED);
        EXPECT_EQ(lines.Take(), Without({row.entry, row.failed, send, report + " FAILED"}));
        event->SetDTCStatus(DTC_STATUS::DTC_PASSED);
        EXPECT_EQ(lines.Take(), Without({row.entry, row.passed, send, report + " PASSED"}));
        // A direct call works on the stored status, so it returns true and reports PASSED once
        // more although nothing has changed.
        EXPECT_TRUE(each.detectedTest(*event));
        EXPECT_EQ(lines.Take(), Without({row.entry, row.passed, send, report + " PASSED"}));
        // The event owns its monitor, so replacing it with null destroys it at once, which the
        // destructor line shows.
        event->SetDiagMonitorReference(nullptr);
        EXPECT_EQ(lines.Take(), Texts{"~DiagnosticMonitor"});
        // With no monitor left, the run stops after the entry and the missing-monitor text and
        // sends nothing. Both texts are filled in for every row, so the list needs no filtering.
        event->SetDTCStatus(static_cast<DTC_STATUS>(2));
        EXPECT_EQ(lines.Take(), (Texts{row.entry, row.noMonitor}));

        // The class gives up its reference first, but the event survives until the local pointer
        // is reset as well. Its destructor text is the only line expected, because the monitor was
        // already destroyed above.
        each.releaseInstance();
        event.reset();
        EXPECT_EQ(lines.Take(), Texts{row.destructor});
    }
}

TEST_F(DiagnosticsTest, ADtcEventReportsItsLastStatusOnEveryChangeAndEveryInitMonitor) {
    auto event = dtc::InstallRootCertifContainer::getInstance();
    event->DiagnosticMonitor_OfferService_Dtc();
    EventManager manager({"8495360"});  // its InitMonitor finds no status yet and sends nothing
    // Making the manager has run the detected test exactly once, and the next check shows that
    // this run ended for lack of data.
    EXPECT_EQ(m_log.Count("InstallRootCertifContainer::InstallRootCertifContainerDetectedTest"), 1u);
    EXPECT_EQ(m_log.Count("[DIAG]InstallRootCertifContainer::InstallRootCertifContainerDetectedTest(): data not "
                          "collected"),
              1u);

    event->SetDTCStatus(DTC_STATUS::DTC_FAILED);
    // InitMonitor sends the stored status again, which adds a second 1 to the actions without a
    // new SetDTCStatus call.
    ASSERT_TRUE(manager.InitMonitor("8495360", 1));
    event->SetDTCStatus(DTC_STATUS::DTC_FAILED);
    event->SetDTCStatus(DTC_STATUS::DTC_FAILED);
    event->SetDTCStatus(DTC_STATUS::DTC_PASSED);
    // A value cast from a plain number is accepted too and arrives as 0, as DTC_PASSED does.
    event->SetDTCStatus(static_cast<DTC_STATUS>(2));
    // Failed gives 1 and passed gives 0. The six actions come from the first failure (1), the
    // InitMonitor repeat (1), two more failures (1, 1), the pass (0) and the value 2 (0). Equal
    // statuses in a row are not merged. The extra parentheses keep the commas in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(manager.Actions("8495360", 6), (Actions{1, 1, 1, 1, 0, 0}));
}

TEST_F(DiagnosticsTest, InstallContractReportsFailedWithoutATextOfItsOwn) {
    auto event = dtc::InstallContract::getInstance();
    event->DiagnosticMonitor_OfferService_Dtc();
    EventManager manager({"8495366"});
    event->SetDTCStatus(DTC_STATUS::DTC_FAILED);
    EXPECT_EQ(manager.Actions("8495366", 1), Actions{1});
    // The fragment is the common start of the FAILED and PASSED texts of this form. The class's
    // missing-data text goes on with "data" after the colon, so it does not match and cannot make
    // the check fail.
    EXPECT_FALSE(m_log.ContainsFragment("InstallContractDetectedTest(): Test"));
}

TEST_F(DiagnosticsTest, WithoutAMonitorAnEventSendsNothingUntilItHasOneAgain) {
    const std::string noMonitor =
        "[DIAG]DeletionVehKeyPair::DeletionVehKeyPairDetectedTest this->m_pDiagMonitorDeletionVehKeyPair is NULL";
    auto event = dtc::DeletionVehKeyPair::getInstance();
    event->DiagnosticMonitor_OfferService_Dtc();
    {
        // The block ends this manager's life before a second one is made for the same DTC further
        // down.
        EventManager manager({"8495365"});
        event->SetDiagMonitorReference(nullptr);
        // The failure is stored even though it cannot be sent now; the last check of this test
        // relies on it.
        event->SetDTCStatus(DTC_STATUS::DTC_FAILED);
        event->DiagnosticMonitor_OfferService_Dtc();
        // One line comes from SetDTCStatus and one from offering the service, so both run the
        // detected test even without a monitor.
        EXPECT_EQ(m_log.Count(noMonitor), 2u);
        EXPECT_TRUE(Reports().empty());
        EXPECT_TRUE(manager.Actions("8495365").empty());
    }
    // The lambda holds a raw pointer on purpose of ownership: the event owns the monitor and the
    // monitor is given this callable, so a shared_ptr inside it would form a cycle and keep the
    // event alive forever. The local `event` keeps the pointer valid during the test.
    auto test = [raw = event.get()] { return raw->DeletionVehKeyPairDetectedTest(); };
    event->SetDiagMonitorReference(
        std::make_unique<diag_monitor::DiagnosticMonitor>(nuva::com::runtime::Instance_id("8495365"), test));
    event->DiagnosticMonitor_OfferService_Dtc();
    EventManager manager({"8495365"});  // its InitMonitor repeats the stored status
    // The 1 is the failure set while there was no monitor; no status has been set since.
    EXPECT_EQ(manager.Actions("8495365", 1), Actions{1});
}

}  // namespace
}  // namespace pnc::diag::test
