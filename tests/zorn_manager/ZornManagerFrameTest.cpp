/*
 * Drives the manager through wiring, initialisation, running and stopping with recording parts in
 * place of its handlers, and judges it by the journal entries and log lines it leaves. One journal
 * is shared by the manager's parts, the diagnostics, the state machine, the timer and the monitor,
 * so its entries show the order of calls across all of them. Tests often note the journal's size
 * before a step and compare only what was added afterwards. References have to be handed over
 * before InitComponentsFactory, which takes effect once, whether it succeeds or fails.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CommonInfoDispatcher.h"
#include "app/Persistence.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/TemporaryDataDir.h"
#include "tests/zorn_manager/FakeCertificateHandler.h"
#include "tests/zorn_manager/RecordingParts.h"
#include "tests/zorn_manager/RecordingStateMachine.h"

namespace {

using pnc::pnc_utilities::COMMON_ROUTINE_ACTION_TYPE;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
using pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME;
using pnc::test::Journal;
using pnc::test::Manager;
using pnc::test::RoutineHolder;
using Strings = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so journal, manager and doubles start fresh. The
// dispatcher is reached through instance() and outlives a test, which is why it is reset by hand.
class ZornManagerFrameTest : public ::testing::Test {
protected:
    // A value left in the dispatcher would change later results, for example the fallback to the
    // default privacy mode. The store is initialised here, apart from the wiring, so the manager
    // receives one that is ready.
    void SetUp() override {
        pnc::pnc_common::info_dispatcher::CommonInfoDispatcher::instance().ResetForTests();
        m_persistence->InitComponentsFactory();
    }
    void TearDown() override { pnc::pnc_common::info_dispatcher::CommonInfoDispatcher::instance().ResetForTests(); }

    // The component travels as a pointer to the common base class, so the manager has to find out
    // its real class itself. That is what lets a test hand over null or a component of the wrong
    // class for a kind.
    void Hand(PNC_COMPONENT_TYPE kind, std::shared_ptr<pnc::CPnCFacadeComponent> component) {
        m_manager->SetComponentRef(kind, std::move(component));
    }
    // As the component manager wires it: element 2, then components 2, 6, 5, 7, 3, 10 and 13.
    void WireAll() {
        PNC_ELEMENT_TYPE element = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
        m_manager->SetElementRef(element, m_cch);
        Hand(PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient, m_adapter);
        Hand(PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface, m_diagnostics);
        Hand(PNC_COMPONENT_TYPE::E_PNC_CT_Persistence, m_persistence);
        Hand(PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC, m_stateMachine);
        Hand(PNC_COMPONENT_TYPE::E_PNC_CT_ValidityCheckTimer, m_timer);
        Hand(PNC_COMPONENT_TYPE::E_PNC_CT_AuthentictimeMonitor, m_monitor);
    }
    Strings JournalSince(std::size_t start) const { return m_journal->EntriesSince(start); }
    // Keeps only the lines of the manager's own log context, in their order, so that lines logged
    // under other contexts cannot disturb an exact comparison.
    static Strings ManagerLines(const ara::log::CaptureSink& capture) {
        Strings lines;
        for (const auto& line : capture.Lines()) {
            if (line.context == "ZORN_MNG") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    // Declared first, so the directory exists before the store is built and is removed after it is
    // destroyed.
    pnc::test::TemporaryDataDir m_data;
    // Has to stand before the members below, since members are built in the order of their
    // declaration and several initialisers pass this pointer on.
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    std::shared_ptr<Manager> m_manager = std::make_shared<Manager>(pnc::test::RecordingManagerParts(m_journal));
    std::shared_ptr<pnc::test::FakeCertificateHandler> m_cch = std::make_shared<pnc::test::FakeCertificateHandler>();
    std::shared_ptr<RoutineHolder> m_adapter = std::make_shared<RoutineHolder>();
    std::shared_ptr<pnc::test::RecordingDiagnostics> m_diagnostics =
        std::make_shared<pnc::test::RecordingDiagnostics>(m_journal);
    std::shared_ptr<pnc::pnc_service::pnc_service_persistence::Persistence> m_persistence =
        std::make_shared<pnc::pnc_service::pnc_service_persistence::Persistence>();
    std::shared_ptr<pnc::test::RecordingStateMachine> m_stateMachine =
        std::make_shared<pnc::test::RecordingStateMachine>(m_journal);
    std::shared_ptr<pnc::test::RecordingValidityTimer> m_timer =
        std::make_shared<pnc::test::RecordingValidityTimer>(m_journal);
    std::shared_ptr<pnc::test::RecordingAuthentictimeMonitor> m_monitor =
        std::make_shared<pnc::test::RecordingAuthentictimeMonitor>(m_journal);
};

// Diagnostics and state machine go to two handlers each, the persistence to one, and the monitor
// gets three registrations. The adapter and the timer leave no entry here; the timer is first used
// at the end of the initialisation.
TEST_F(ZornManagerFrameTest, WiringHandsEachHandlerItsReferences) {
    WireAll();
    EXPECT_EQ(m_journal->Entries(),
              (Strings{"FRH SetCCHInterface", "VEH SetDiagRef", "UNKN SetDiagRef", "FRH SetPersistence",
                       "VEH SetPNCStateMachineRef", "GEN SetPNCStateMachineRef", "monitor RegisterObserver 0",
                       "monitor RegisterObserver 0", "monitor RegisterObserver 0"}));
}

// The order is the point of this test: the store's server is up and its path is read before the
// first handler starts, each handler gets its references before its Init, the merged server starts
// after all handlers, and the timer observer is registered last.
TEST_F(ZornManagerFrameTest, InitialisationStartsTheStoreThenTheHandlersThenTheMainServer) {
    // Gives the manager a contract to find when it checks for contracts or a vehicle certificate;
    // the expected "FRH SetIsFactoryDefault false" goes with it.
    m_cch->contractSlots = {2};
    WireAll();
    const auto wired = m_journal->Entries().size();
    // Created after the wiring, so the captured lines begin with the initialisation.
    ara::log::CaptureSink capture;
    m_manager->InitComponentsFactory();
    EXPECT_EQ(JournalSince(wired), (Strings{"cdn SetManager",
                                            "cdn StartServer",
                                            "cdn GetServerAbsolutePath",
                                            "FRH SetManager",
                                            "FRH SetZornRefs",
                                            "FRH Init",
                                            "RCA SetManager",
                                            "RCA SetRootCaRef",
                                            "RCA SetCdnCertsRef",
                                            "RCA SetPncStateMachine",
                                            "RCA Init",
                                            "CNTR SetManager",
                                            "CNTR SetContractsRef",
                                            "CNTR SetCchManagerHandler",
                                            "CNTR SetCdnCertsRef",
                                            "CNTR SetPncStateMachine",
                                            "CNTR Init",
                                            "VEH SetManager",
                                            "VEH SetVehicleCertsRef",
                                            "VEH SetCdnCertsRef",
                                            "VEH Init",
                                            "UNKN SetManager",
                                            "UNKN SetUnknownRootCaRef",
                                            "UNKN Init",
                                            "GEN SetManager",
                                            "GEN SetZornRefs",
                                            "GEN Init '' '' privacy on",
                                            "state machine: register state callback",
                                            "state machine: register activation callback",
                                            "STATUS SetCCHManagerHandler",
                                            "STATUS Init",
                                            "FRH SetIsFactoryDefault false",
                                            "merged StartServer",
                                            "timer RegisterObs"}));
    // The full list is compared, so an additional line of the manager fails the test too. No
    // privacy mode is known to the freshly reset dispatcher, hence the default of true here and
    // "privacy on" in the journal above.
    EXPECT_EQ(ManagerLines(capture),
              (Strings{"[Zorn_Mngr] inits comp.",
                       "Failed to get privacy mode from common info dispatcher. Setting default value - true.",
                       "[Zorn_Mngr] References to cdn and cert_admin set.",
                       "[Zorn_Mngr] Checking if contracts or vehicle cert exist",
                       "[Zorn_Mngr] Updated fact_default field to false",
                       "[Zorn_Mngr] ZornMng register on ValidityTimerCheck observer SUCCESSFULLY.",
                       "[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY."}));
    std::string path;
    m_manager->GetCDNAbsolutePath(path);
    EXPECT_EQ(path, "http://127.0.0.1:8301/");
    EXPECT_TRUE(m_manager->IsFactoryDone());

    // The forwarders reach the general handler.
    const auto registered = m_journal->Entries().size();
    m_stateMachine->ChangeState(pnc::test::RecordingStateMachine::ESMPncStateType::ESMPncStatus_PnC_Enabled);
    m_stateMachine->ChangeActivation(
        pnc::test::RecordingStateMachine::ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_active);
    // The journal notes the enum values as numbers: 3 for the enabled state and 0 for the active
    // attribute.
    EXPECT_EQ(JournalSince(registered),
              (Strings{"GEN UpdateAvailabilityStateCallback 3", "GEN UpdateActivationStateCallback 0"}));

    const auto again = m_journal->Entries().size();
    m_manager->InitComponentsFactory();
    EXPECT_EQ(m_journal->Entries().size(), again) << "a second initialisation does nothing";

    m_manager->Run();
    m_manager->Stop();
    m_manager->Stop();
    // Both iterators below must come from the same container, so the entries are held in one local
    // variable.
    const auto entries = m_journal->Entries();
    // After two calls of Stop the journal still ends with one whole shutdown: first both servers,
    // then the two handlers, and the timer observer last.
    EXPECT_EQ(Strings(entries.end() - 5, entries.end()),
              (Strings{"cdn StopServer", "merged StopServer", "VEH Stop", "UNKN Stop", "timer UnregisterObs"}));
}

// The failed attempt leaves no journal entry, so the references are checked before any server or
// handler is touched. It also uses up the single initialisation: handing over the timer afterwards
// changes nothing.
TEST_F(ZornManagerFrameTest, WithoutTheValidityTimerNothingStartsAndNothingRetries) {
    PNC_ELEMENT_TYPE element = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
    m_manager->SetElementRef(element, m_cch);
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_Persistence, m_persistence);
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC, m_stateMachine);
    const auto wired = m_journal->Entries().size();
    ara::log::CaptureSink capture;
    m_manager->InitComponentsFactory();
    EXPECT_EQ(ManagerLines(capture), Strings{"[Zorn_Mngr] ZornMng InitComponentsFactory FAILED."});
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_ValidityCheckTimer, m_timer);
    m_manager->InitComponentsFactory();
    EXPECT_TRUE(JournalSince(wired).empty()) << "no server, no handler";
    // Still one failure line after two calls, which shows that the second call returned without
    // trying again.
    EXPECT_EQ(capture.Count("[Zorn_Mngr] ZornMng InitComponentsFactory FAILED."), 1u);
}

TEST_F(ZornManagerFrameTest, RunResetsTheDiagnosisCausesAndWithoutDiagnosticsStillRuns) {
    // No initialisation comes before Run here, so the entries counted below stem from Run alone.
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface, m_diagnostics);
    const auto wired = m_journal->Entries().size();
    m_manager->Run();
    // Only the number of resets and the first and last of them are fixed; the order of those
    // between is left open.
    EXPECT_EQ(JournalSince(wired).size(), 11u);
    EXPECT_EQ(JournalSince(wired).front(),
              "diag ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate");
    EXPECT_EQ(JournalSince(wired).back(), "diag ResetPncCauseFailureInstallationContract");
    EXPECT_TRUE(m_manager->IsRunning());

    // This manager gets no reference at all. Run then logs a failure because it cannot reset the
    // causes, and Stop logs the missing timer, yet the running flag changes as usual in both
    // cases.
    const auto bare = std::make_shared<Manager>(pnc::test::RecordingManagerParts(m_journal));
    ara::log::CaptureSink capture;
    bare->Run();
    EXPECT_TRUE(capture.Contains("[Zorn_Mngr] ZornMng Run FAILED."));
    EXPECT_TRUE(bare->IsRunning());
    bare->Stop();
    EXPECT_TRUE(capture.Contains("CZornManager::Stop: ValidityTimerCheck pointer is NULL"));
    EXPECT_FALSE(bare->IsRunning());
}

TEST_F(ZornManagerFrameTest, ComponentsOfAnotherClassAreNotTaken) {
    ara::log::CaptureSink capture;
    // Null and a wrong class are told apart in the log: null is reported as missing pointers, an
    // object of another class as a failed registration.
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_AuthentictimeMonitor, nullptr);
    EXPECT_TRUE(
        capture.Contains("CZornManager::SetComponentRef: E_PNC_CT_AuthentictimeMonitor - observer registration "
                         "FAILED because some pointers are NULL!"));
    // The adapter double is a valid component but no monitor, so the conversion to the monitor
    // class gives nothing.
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_AuthentictimeMonitor, m_adapter);
    EXPECT_TRUE(
        capture.Contains("CZornManager::SetComponentRef: E_PNC_CT_AuthentictimeMonitor observer registration FAILED!"));

    // A later hand-over of another class empties the reference of its kind.
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface, m_diagnostics);
    // The diagnostics handed over just before are not kept as a fallback, so Run fails as it does
    // for a manager that never had any.
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface, m_adapter);
    m_manager->Run();
    EXPECT_TRUE(capture.Contains("[Zorn_Mngr] ZornMng Run FAILED."));

    // Restores all references, so that the persistence replaced next is the only one missing when
    // the initialisation fails.
    WireAll();
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_Persistence, m_timer);
    // The handler is told about the empty reference as well, so it does not go on using the
    // earlier store.
    EXPECT_EQ(m_journal->Entries().back(), "FRH SetPersistence empty");
    m_manager->InitComponentsFactory();
    EXPECT_TRUE(capture.Contains("[Zorn_Mngr] ZornMng InitComponentsFactory FAILED."));
}

// Two managers register their routine for the same action at one adapter, and the later
// registration replaces the earlier one.
TEST_F(ZornManagerFrameTest, TheUnknownRootRoutineOfTheLastHandOverIsKept) {
    const auto earlierJournal = std::make_shared<Journal>();
    // Has a journal of its own, so a report that wrongly reached this manager would show up there.
    const auto earlier = std::make_shared<Manager>(pnc::test::RecordingManagerParts(earlierJournal));
    PNC_COMPONENT_TYPE adapter = PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient;
    earlier->SetComponentRef(adapter, m_adapter);
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient, m_adapter);
    ara::log::CaptureSink capture;
    const auto before = m_journal->Entries().size();
    const auto report = [this](const char* evseId, const char* certificate, bool isV2g) {
        return m_adapter->ExecuteCallbackRoutine<UNKNOWN_ROOT_REPORT_OUTCOME>(
            COMMON_ROUTINE_ACTION_TYPE::E_CRAT_UnknownRootCertificateReport, evseId, certificate, isV2g);
    };
    EXPECT_EQ(report("DE*ABC*E1", "certificate", true), UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Stored);
    EXPECT_EQ(report("DE*ABC*E2", "other", false), UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Stored);
    // The flag does not arrive as a plain boolean: isV2g true is journalled as 0 and false as 1.
    EXPECT_EQ(JournalSince(before), (Strings{"UNKN report DE*ABC*E1 certificate 0", "UNKN report DE*ABC*E2 other 1"}));
    EXPECT_EQ(capture.Count("[Zorn_Mngr] UCR: START callback"), 2u);
    // The earlier manager is still alive here, so it is the replaced routine, not a dead manager,
    // that keeps its journal empty.
    EXPECT_TRUE(earlierJournal->Entries().empty());
    // Once the manager it leads to is gone, the routine stores nothing and does nothing.
    m_manager.reset();
    // Removes the two START lines of the earlier reports, which would otherwise satisfy the search
    // for "UCR" below.
    capture.Clear();
    EXPECT_EQ(report("DE*ABC*E1", "certificate", true), UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored);
    EXPECT_FALSE(capture.ContainsFragment("UCR"));
    EXPECT_EQ(m_journal->Entries().size(), before + 2);
}

}  // namespace
