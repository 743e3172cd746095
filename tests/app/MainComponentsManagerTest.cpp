/*
 * Drives MainComponentsManager through start, single phases and shutdown, using two factories that
 * share one Journal. The manager asks the factories for components and elements, then wires,
 * initialises and runs what it got; the recording objects write these calls down as short texts,
 * and the tests compare those texts and their order with what they expect. Log lines are checked
 * through a CaptureSink, and info requests go through the process-wide CommonInfoDispatcher, which
 * the fixture therefore resets around a test. Absent or throwing components are picked by number
 * in the components factory, which has to be done before the manager starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "app/CommonInfoDispatcher.h"
#include "app/MainComponentsManager.h"
#include "app/ObserverInterface.h"
#include "platform/log/CaptureSink.h"
#include "pnc_state/PrivacyModeObserverIntf.h"
#include "pnc_state/PrivacyModeSubjectIntf.h"
#include "tests/app/RecordingElementsFactory.h"
#include "tests/common/BoundedThread.h"

namespace {

using pnc::CComponentsFactory;
using pnc::CPnCFacadeComponent;
using pnc::CPnCFacadeElement;
using pnc::MainComponentsManager;
using pnc::pnc_common::info_dispatcher::CommonInfoDispatcher;
using pnc::pnc_common::info_dispatcher::CommonInfoDispatcherIntf;
using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
using pnc::test::Journal;
using pnc::test::RecordingElementsFactory;
using Strings = std::vector<std::string>;

// Journal entries name a component by its enum value, so the expected texts such as "init 9"
// depend on the numbering of PNC_COMPONENT_TYPE. Renumbering the enum breaks them.
std::string Number(PNC_COMPONENT_TYPE kind) { return std::to_string(static_cast<int>(kind)); }

// Notes each facade call; answers info requests with its own kind; can be
// made to throw in InitComponentsFactory or Stop.
class RecordingComponent : public CPnCFacadeComponent,
                           public CommonInfoDispatcherIntf,
                           public pnc::pnc_service::pnc_privacy_mode_mdt::PrivacyModeObserverIntf {
public:
    RecordingComponent(PNC_COMPONENT_TYPE kind, std::shared_ptr<Journal> journal, bool throwsOnInit,
                       bool throwsOnStop)
        : m_kind(kind), m_journal(std::move(journal)), m_throws_on_init(throwsOnInit), m_throws_on_stop(throwsOnStop) {}

    void InitComponentsFactory() override {
        // The entry is written before the possible throw, so a failed initialisation still leaves
        // its "init" line in the journal. The tests for throwing components rely on this, here and
        // in Stop.
        m_journal->Add("init " + Number(m_kind));
        if (m_throws_on_init) {
            throw std::runtime_error("init failed");
        }
        // Reached only when nothing was thrown, so a component that failed here keeps the flag as
        // it was.
        m_factory_done = true;
    }
    void Run() override {
        m_journal->Add("run " + Number(m_kind));
        m_running = true;
    }
    void Stop() override {
        m_journal->Add("stop " + Number(m_kind));
        if (m_throws_on_stop) {
            throw std::runtime_error("stop failed");
        }
        m_running = false;
    }
    void EndAllStuff() override {
        m_journal->Add("end " + Number(m_kind));
        // The base version still has to run, as this override only adds the journal entry.
        CPnCFacadeComponent::EndAllStuff();
    }
    void SetElementRef(PNC_ELEMENT_TYPE& kind, std::shared_ptr<CPnCFacadeElement> element) override {
        // An empty element adds a suffix to the entry. An exact match on "element 3 to 1"
        // therefore also proves that a real object was handed over.
        m_journal->Add("element " + std::to_string(static_cast<int>(kind)) + " to " + Number(m_kind) +
                       (element ? "" : " (empty)"));
    }
    void SetComponentRef(PNC_COMPONENT_TYPE& kind, std::shared_ptr<CPnCFacadeComponent> component) override {
        // The announced kind is checked against the object itself: a null pointer, a foreign type
        // or a component of another kind all yield " (wrong object)", which makes the comparison
        // with the expected order fail.
        const auto source = std::dynamic_pointer_cast<RecordingComponent>(component);
        m_journal->Add("component " + Number(kind) + " to " + Number(m_kind) +
                       (source && source->m_kind == kind ? "" : " (wrong object)"));
    }
    bool GetInfo(boost::any& out, COMMON_INFO_DATA_TYPE_DISPATCHER&& /*type*/) const override {
        // The requested type is ignored and the answer names the component, so a test can tell
        // from "from 12" which component the dispatcher asked.
        out = "from " + Number(m_kind);
        return true;
    }
    void PrivacyModeUpdate(bool /*pr_mode*/) override {}

    PNC_COMPONENT_TYPE Kind() const { return m_kind; }

private:
    PNC_COMPONENT_TYPE m_kind;
    std::shared_ptr<Journal> m_journal;
    bool m_throws_on_init;
    bool m_throws_on_stop;
};

// Component 5: also hears the announced states.
class RecordingPersistence : public RecordingComponent, public pnc::pnc_service::shut_down_feature::ObserverInterface {
public:
    using RecordingComponent::RecordingComponent;

    void update(const ara::stm::ComponentClient& /*client*/, const unsigned int& /*state*/,
                const std::string& stateName) override {
        // The start test polls States() while states may still be arriving, so both sides take the
        // mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_states.push_back(stateName);
    }
    Strings States() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy made under the lock, so the caller can compare it without holding the
        // mutex.
        return m_states;
    }

private:
    mutable std::mutex m_mutex;
    Strings m_states;
};

// Component 12: also takes privacy-mode observers.
class RecordingMediator : public RecordingComponent, public pnc::pnc_service::pnc_privacy_mode_mdt::PrivacyModeSubjectIntf {
public:
    // The base gets a copy of the journal pointer and is constructed before the member, so moving
    // the parameter into m_observer_journal afterwards leaves the base's pointer intact. The
    // second pointer is needed because the base keeps its own one private.
    RecordingMediator(std::shared_ptr<Journal> journal, bool throwsOnInit, bool throwsOnStop)
        : RecordingComponent(PNC_COMPONENT_TYPE::E_PNC_CT_PrivacyModeMediator, journal, throwsOnInit, throwsOnStop),
          m_observer_journal(std::move(journal)) {}

    void RegisterObs(std::shared_ptr<pnc::pnc_service::pnc_privacy_mode_mdt::PrivacyModeObserverIntf> observer) override {
        // The observer arrives as a bare interface; the cast recovers the recording component so
        // that its number can be journaled. Anything else, null included, shows up as "?".
        const auto component = std::dynamic_pointer_cast<RecordingComponent>(observer);
        m_observer_journal->Add("privacy observer " + (component ? Number(component->Kind()) : std::string("?")));
    }
    void UnregisterObs(std::shared_ptr<pnc::pnc_service::pnc_privacy_mode_mdt::PrivacyModeObserverIntf>) override {}
    void UnregisterObservers() override {}

private:
    std::shared_ptr<Journal> m_observer_journal;
};

// Hands out recording components and remembers them. The three sets hold component numbers and are
// read at the moment a component is created, so changing them later has no effect on components
// already made.
class RecordingComponentsFactory : public CComponentsFactory {
public:
    explicit RecordingComponentsFactory(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}

    std::set<int> absent;
    std::set<int> throwingOnInit;
    std::set<int> throwingOnStop;
    // Weak pointers, so that this list does not keep the components alive and a test can see
    // whether they were released.
    std::vector<std::weak_ptr<CPnCFacadeComponent>> made;
    // A strong pointer, for reading the announced states. A test that checks for release has to
    // reset it first.
    std::shared_ptr<RecordingPersistence> persistence;

    Component ImmobilizerClient() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_ImmobilizerClient); }
    Component AuthentictimeClient() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_AuthentictimeClient); }
    Component PrivacysetupClient() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_PrivacysetupClient); }
    Component Persistence() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_Persistence); }
    Component PrivacyModeMediator() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_PrivacyModeMediator); }
    Component AuthenticationService() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_AuthenticationService); }
    Component TrelAdapterClient() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient); }
    Component StateMachinePnC() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC); }
    Component ZornManager() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_ZornManager); }
    Component DiagInterface() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface); }
    Component ContainerHandler(std::shared_ptr<pnc::pnc_common::Base64Interface> base64,
                               std::shared_ptr<pnc::pnc_common::JsonParserInterface> jsonParser) override {
        // The suffix appears only if both helpers were passed; a missing one leaves plain "create
        // 7", which does not match the expected start.
        return Make(PNC_COMPONENT_TYPE::E_PNC_CT_ContainerHandler, base64 && jsonParser ? " with coders" : "");
    }
    Component ValidityCheckTimer(std::chrono::seconds period) override {
        return Make(PNC_COMPONENT_TYPE::E_PNC_CT_ValidityCheckTimer,
                    " every " + std::to_string(period.count()) + " s");
    }
    Component AuthentictimeMonitor() override { return Make(PNC_COMPONENT_TYPE::E_PNC_CT_AuthentictimeMonitor); }

private:
    Component Make(PNC_COMPONENT_TYPE kind, const std::string& detail = "") {
        const int number = static_cast<int>(kind);
        // Journaled before the absence check: an absent component still has a "create" entry, but
        // gets no object and no place in the list of made ones.
        m_journal->Add("create " + Number(kind) + detail);
        if (absent.count(number) != 0) {
            return nullptr;
        }
        const bool throwsOnInit = throwingOnInit.count(number) != 0;
        const bool throwsOnStop = throwingOnStop.count(number) != 0;
        Component component;
        if (kind == PNC_COMPONENT_TYPE::E_PNC_CT_Persistence) {
            // The same object goes to the member and to the caller, typed here as
            // RecordingPersistence because the returned base pointer does not offer States().
            persistence = std::make_shared<RecordingPersistence>(kind, m_journal, throwsOnInit, throwsOnStop);
            component = persistence;
        } else if (kind == PNC_COMPONENT_TYPE::E_PNC_CT_PrivacyModeMediator) {
            component = std::make_shared<RecordingMediator>(m_journal, throwsOnInit, throwsOnStop);
        } else {
            component = std::make_shared<RecordingComponent>(kind, m_journal, throwsOnInit, throwsOnStop);
        }
        made.push_back(component);
        return component;
    }

    std::shared_ptr<Journal> m_journal;
};

// What a start with every component does, in order, up to the pass over the
// remaining components (whose order the map decides).
const Strings kOrderedStart{
    "create 8", "create 9", "init 9", "init 8", "run 9", "run 8",
    "create 11", "create 5", "create 12", "component 11 to 12", "component 5 to 12",
    "init 11", "init 5", "init 12", "run 11", "run 5", "run 12",
    "crypto wrapper", "credential store over the given", "visitor resources over the given",
    "element 1", "element 2 over the given over the given", "element 3 over the given",
    "register state machine", "register handler",
    "create 1", "create 2", "create 3", "create 4", "create 6", "create 7 with coders", "create 10 every 86400 s",
    "create 13",
    "element 3 to 1", "element 2 to 1", "element 2 to 3", "element 2 to 4",
    "component 3 to 1", "component 2 to 1", "component 2 to 4", "component 6 to 4", "component 5 to 6",
    "component 5 to 4", "component 7 to 4", "component 3 to 4", "component 3 to 10", "component 10 to 4",
    "component 3 to 13", "component 13 to 4",
    "init 3", "init 2", "init 1", "init 6", "init 4", "init 13",
    "run 3", "run 2", "run 1", "run 6", "run 4", "run 13"};

// Copies up to count entries beginning at from. The end is cut to the size, so with 10 entries,
// from 8 and count 5 give the last two. The start is not cut: from must not exceed the size.
Strings Slice(const Strings& entries, std::size_t from, std::size_t count) {
    return Strings(entries.begin() + static_cast<std::ptrdiff_t>(from),
                   entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), from + count)));
}

// Index of the first equal entry, or the size of the list if there is none.
std::size_t Position(const Strings& entries, const std::string& entry) {
    return static_cast<std::size_t>(std::find(entries.begin(), entries.end(), entry) - entries.begin());
}

// Owns the journal, both factories and the manager for one test. The manager is not built in
// SetUp, so a test can first set up the factories or replace them.
class MainComponentsManagerTest : public ::testing::Test {
protected:
    // The dispatcher is a singleton that outlives the fixture; without the reset, sources
    // registered by an earlier test could answer in this one.
    void SetUp() override { CommonInfoDispatcher::instance().ResetForTests(); }
    void TearDown() override {
        // The manager is null if a test never made one. Some tests have already called
        // DestroyResources themselves, so the manager has to accept the call a second time.
        if (manager) {
            manager->DestroyResources();
        }
        CommonInfoDispatcher::instance().ResetForTests();
    }

    void MakeManager() {
        // The new manager is built before the assignment destroys an old one. The tests that loop
        // over cases therefore call DestroyResources on the old one at the end of each round.
        manager = std::make_unique<MainComponentsManager>(components, elements);
    }

    // Has to stay declared before the two factories, because their initialisers read it and
    // members are initialised in order of declaration.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<RecordingComponentsFactory> components = std::make_shared<RecordingComponentsFactory>(journal);
    std::shared_ptr<RecordingElementsFactory> elements = std::make_shared<RecordingElementsFactory>(journal);
    std::unique_ptr<MainComponentsManager> manager;
};

TEST_F(MainComponentsManagerTest, StartCreatesWiresInitialisesAndRunsInTheFixedOrder) {
    ara::log::CaptureSink capture;
    MakeManager();
    ASSERT_TRUE(manager->InitAllPhases());
    EXPECT_TRUE(manager->AllPhasesSucceeded());
    EXPECT_EQ(manager->ComponentCounter(), 13u);

    const Strings entries = journal->Entries();
    // The 6 extra entries are two "init", two "run" and two "privacy observer" lines, checked in
    // pairs below. The exact size also rules out any further call.
    ASSERT_EQ(entries.size(), kOrderedStart.size() + 6);
    EXPECT_EQ(Slice(entries, 0, kOrderedStart.size()), kOrderedStart);
    // The remaining pass meets only 7 and 10: both initialised, then both run.
    const auto initialised = Slice(entries, kOrderedStart.size(), 2);
    const auto ran = Slice(entries, kOrderedStart.size() + 2, 2);
    // Compared as sets because the order within a pair is not fixed, whereas both "init" entries
    // still have to come before both "run" entries.
    EXPECT_EQ(std::set<std::string>(initialised.begin(), initialised.end()),
              (std::set<std::string>{"init 7", "init 10"}));
    EXPECT_EQ(std::set<std::string>(ran.begin(), ran.end()), (std::set<std::string>{"run 7", "run 10"}));
    // The observers are registered last, after every component runs, and here the order is fixed.
    EXPECT_EQ(Slice(entries, kOrderedStart.size() + 4, 2), (Strings{"privacy observer 4", "privacy observer 3"}));

    boost::any vin;
    ASSERT_TRUE(CommonInfoDispatcher::instance().GetInfoData(vin, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN));
    // The text shows where the request was routed: component 8 answered for the VIN, and below 12
    // for the privacy mode and 9 for the time.
    EXPECT_EQ(boost::any_cast<std::string>(vin), "from 8");
    boost::any privacy;
    ASSERT_TRUE(
        CommonInfoDispatcher::instance().GetInfoData(privacy, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode));
    EXPECT_EQ(boost::any_cast<std::string>(privacy), "from 12");
    boost::any time;
    ASSERT_TRUE(
        CommonInfoDispatcher::instance().GetInfoData(time, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime));
    EXPECT_EQ(boost::any_cast<std::string>(time), "from 9");

    EXPECT_TRUE(capture.Contains("MainComponentsManager::InitPhase_last: aux objects build result = true"));
    EXPECT_TRUE(capture.Contains(
        "MainComponentsManager::InitComponentClientAndShutDown: SUCCEESFFULLY Init ComponentClient and ShutDown obj"));
    // The persistence was registered before the client announced its first states.
    ASSERT_TRUE(pnc::test::Eventually([&] { return components->persistence->States().size() >= 2; }));
    EXPECT_EQ(components->persistence->States(), (Strings{"kInit", "kOn"}));
    EXPECT_TRUE(capture.Contains("ComponentClient callback has been called for the state: kInit"));
}

TEST_F(MainComponentsManagerTest, ASecondStartIsRefusedWithoutTouchingAnyComponent) {
    MakeManager();
    ASSERT_TRUE(manager->InitAllPhases());
    // Snapshot after the first start; if it is unchanged after the second call, no component was
    // created, wired, initialised or run again.
    const Strings afterStart = journal->Entries();
    ara::log::CaptureSink capture;
    EXPECT_FALSE(manager->InitAllPhases());
    EXPECT_EQ(journal->Entries(), afterStart);
    EXPECT_TRUE(capture.Contains("MainComponentsManager::InitAllPhases: something FAILED null pointers, missing or "
                                 "wrong initialization order: counter = 13"));
    // The refusal must not overwrite the result of the first, successful start.
    EXPECT_TRUE(manager->AllPhasesSucceeded());
}

TEST_F(MainComponentsManagerTest, PhasesRunOnlyInTheirOrder) {
    ara::log::CaptureSink capture;
    MakeManager();
    // Called before phase 1, both later phases return false and leave the journal empty, so not
    // even a component was created.
    EXPECT_FALSE(manager->InitPhase_2());
    EXPECT_FALSE(manager->InitPhase_last());
    EXPECT_TRUE(journal->Entries().empty());
    EXPECT_TRUE(capture.Contains(
        "MainComponentsManager::InitPhase_2 warning - wrong phase order or phase already executed!"));
    EXPECT_TRUE(capture.Contains(
        "MainComponentsManager::InitPhase_last warning - wrong phase order or phase already executed!"));

    EXPECT_TRUE(manager->InitPhase_1());
    const Strings afterPhase1 = journal->Entries();
    // Repeating a finished phase differs from calling one too early: it logs the same kind of
    // warning and does nothing, but returns true.
    EXPECT_TRUE(manager->InitPhase_1());
    EXPECT_EQ(journal->Entries(), afterPhase1);
    EXPECT_TRUE(capture.Contains(
        "MainComponentsManager::InitPhase_1 warning - wrong phase order or phase already executed!"));
}

// One throwing component ends the whole pass. In the phase 1 case component 8 throws after 9 was
// initialised, so neither "run 9" nor "run 8" follows and the next entry is already "create 11",
// from phase 2. In the phase 2 case component 5 throws, so "init 12" and all three "run" entries
// are missing.
TEST_F(MainComponentsManagerTest, AThrowingInitialisationEndsThatPassAndFailsTheStart) {
    struct Case {
        const char* name;
        int thrower;
        std::string passBegins;  // the journal entry just before the pass
        Strings pass;            // what the pass did before it ended
        std::string passEnds;    // the journal entry just after the pass
    };
    const std::vector<Case> cases = {
        {"phase 1", 8, "create 9", {"init 9", "init 8"}, "create 11"},
        {"phase 2", 5, "component 5 to 12", {"init 11", "init 5"}, "crypto wrapper"},
    };
    for (const auto& failureCase : cases) {
        SCOPED_TRACE(failureCase.name);
        // Both cases share one fixture, so each round rebuilds what SetUp and the member
        // initialisers provide. The factories hold the journal pointer and must be renewed along
        // with it.
        CommonInfoDispatcher::instance().ResetForTests();
        journal = std::make_shared<Journal>();
        components = std::make_shared<RecordingComponentsFactory>(journal);
        elements = std::make_shared<RecordingElementsFactory>(journal);
        components->throwingOnInit = {failureCase.thrower};
        ara::log::CaptureSink capture;
        MakeManager();
        // The components are all there, so the start itself completes ...
        EXPECT_TRUE(manager->InitAllPhases());
        // ... but the phase with the throwing component failed.
        EXPECT_FALSE(manager->AllPhasesSucceeded());
        EXPECT_TRUE(capture.Contains("MainComponentsManager::InitAndRunComp exception - FAILED"));
        const Strings entries = journal->Entries();
        // For phase 1, "create 9" is at index 1, so the pass begins at 2 and the slice takes three
        // entries: "init 9", "init 8" and "create 11". The one entry beyond the pass proves that
        // nothing else was done in it.
        const std::size_t begin = Position(entries, failureCase.passBegins) + 1;
        EXPECT_EQ(Slice(entries, begin, failureCase.pass.size() + 1),
                  [&] {
                      Strings expected = failureCase.pass;
                      expected.push_back(failureCase.passEnds);
                      return expected;
                  }());
        manager->DestroyResources();
    }
}

// The two cases are complements: only component 5 present, or only component 5 missing.
// InitAllPhases returns true in both, while AllPhasesSucceeded follows the presence of the
// persistence.
TEST_F(MainComponentsManagerTest, AbsentComponentsAreLoggedAndTheRestStarts) {
    struct Case {
        const char* name;
        std::set<int> absent;
        bool lastPhaseSucceeds;
    };
    const std::vector<Case> cases = {
        {"only the persistence", {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}, true},
        {"everything but the persistence", {5}, false},
    };
    for (const auto& absentCase : cases) {
        SCOPED_TRACE(absentCase.name);
        CommonInfoDispatcher::instance().ResetForTests();
        journal = std::make_shared<Journal>();
        components = std::make_shared<RecordingComponentsFactory>(journal);
        elements = std::make_shared<RecordingElementsFactory>(journal);
        components->absent = absentCase.absent;
        ara::log::CaptureSink capture;
        MakeManager();
        EXPECT_TRUE(manager->InitAllPhases());
        // The counter covers only components that exist: 13 - 12 = 1 in the first case, 13 - 1 =
        // 12 in the second.
        EXPECT_EQ(manager->ComponentCounter(), 13u - absentCase.absent.size());
        EXPECT_EQ(manager->AllPhasesSucceeded(), absentCase.lastPhaseSucceeds);
        for (const int kind : absentCase.absent) {
            EXPECT_TRUE(capture.Contains("MainComponentsManager: component type " + std::to_string(kind) +
                                         " not part of this build"));
        }
        for (const auto& entry : journal->Entries()) {
            // Nobody was handed an absent component.
            for (const int kind : absentCase.absent) {
                // Searching backwards from position 0 can match only at the very start, so a
                // result of 0 means the entry begins with this text. The closing " to" keeps
                // number 1 from matching "component 11 to 12".
                EXPECT_NE(entry.rfind("component " + std::to_string(kind) + " to", 0), 0u) << entry;
            }
        }
        EXPECT_EQ(capture.Contains("MainComponentsManager::InitComponentClientAndShutDown: something FAILED when "
                                   "Init ComponentClient and ShutDown obj"),
                  !absentCase.lastPhaseSucceeds);
        manager->DestroyResources();
    }
}

TEST_F(MainComponentsManagerTest, StopEndsAndReleasesEverythingEvenWhenAComponentThrows) {
    // Component 4 journals its "stop" before throwing, so it still counts among the stopped ones
    // below.
    components->throwingOnStop = {4};
    MakeManager();
    ASSERT_TRUE(manager->InitAllPhases());
    // Marks where the shutdown entries begin, so the start entries need not be known here.
    const std::size_t started = journal->Entries().size();
    ara::log::CaptureSink capture;

    manager->StopResources();
    manager->EndAllStuffResources();
    manager->DestroyResources();

    // 26 entries are 13 stops followed by 13 ends. The first 13 go into one set and the rest into
    // the other; as each set must then hold 13 different texts, no component can be skipped or
    // called twice. The order within a round is left open.
    const Strings stop = Slice(journal->Entries(), started, 26);
    std::set<std::string> stopped;
    std::set<std::string> ended;
    for (std::size_t i = 0; i < stop.size(); ++i) {
        (i < 13 ? stopped : ended).insert(stop[i]);
    }
    std::set<std::string> expectedStopped;
    std::set<std::string> expectedEnded;
    for (int kind = 1; kind <= 13; ++kind) {
        expectedStopped.insert("stop " + std::to_string(kind));
        expectedEnded.insert("end " + std::to_string(kind));
    }
    EXPECT_EQ(stopped, expectedStopped);
    EXPECT_EQ(ended, expectedEnded);
    EXPECT_TRUE(capture.Contains("MainComponentsManager::StopResources exception - FAILED for the component type 4"));
    EXPECT_TRUE(elements->timerSubject->IsEnded());
    EXPECT_TRUE(elements->handler->IsEnded());

    EXPECT_EQ(manager->Component(PNC_COMPONENT_TYPE::E_PNC_CT_Persistence), nullptr);
    // The factory's own strong pointer has to go first, or the persistence would still be alive in
    // the check below.
    components->persistence.reset();
    for (const auto& component : components->made) {
        // The manager object still exists and the dispatcher has not yet been reset by TearDown,
        // so a strong pointer kept in either would show here.
        EXPECT_TRUE(component.expired());
    }
}

}  // namespace
