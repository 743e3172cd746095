/*
 * Drives CCommonElementsBuilder through a recording factory whose journal holds construction,
 * registration and timer events as text, so order and arguments are compared as strings. Init is
 * expected to build the elements and then register the observers, while BuildElements alone gives
 * the build result. The factory's absent set and registrationThrows flag must be set before the
 * build, since they steer what it hands out. The factory also keeps the objects it made, which
 * lets a test compare them with what the builder returns and fire the timer directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CCommonElementsBuilder.h"
#include "platform/log/CaptureSink.h"
#include "tests/app/RecordingElementsFactory.h"

namespace {

using pnc::pnc_common::CCommonElementsBuilder;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
using pnc::test::Journal;
using pnc::test::RecordingElementsFactory;
using Strings = std::vector<std::string>;

constexpr auto kTimer = PNC_ELEMENT_TYPE::E_PNC_ET_AuthenticationTimerSubject;
constexpr auto kHandler = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
constexpr auto kStateMachine = PNC_ELEMENT_TYPE::E_PNC_ET_StateMachineAuthentication;
// Timer events appear in the journal as their number, so a stop reads "handler heard 1".
const std::string kStop = std::to_string(1);
const std::string kTimeout = std::to_string(2);

// Members are initialised in declaration order: the factory needs the journal and the builder
// needs the factory, so the three must stay in this order.
struct Fixture {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<RecordingElementsFactory> factory = std::make_shared<RecordingElementsFactory>(journal);
    CCommonElementsBuilder builder{factory};
};

// The state machine registers before the handler, yet the handler hears the stop first. Changing
// the order of registration would therefore change who reacts first.
TEST(CommonElementsBuilder, BuildsInOrderAndTheHandlerHearsTheTimerFirst) {
    Fixture fixture;
    ASSERT_TRUE(fixture.builder.Init());
    EXPECT_EQ(fixture.journal->Entries(),
              (Strings{"crypto wrapper", "credential store over the given", "visitor resources over the given",
                       "element 1", "element 2 over the given over the given", "element 3 over the given",
                       "register state machine", "register handler"}));
    EXPECT_EQ(fixture.builder.Element(kTimer), fixture.factory->timerSubject);
    EXPECT_EQ(fixture.builder.Element(kHandler), fixture.factory->handler);
    EXPECT_EQ(fixture.builder.Element(kStateMachine), fixture.factory->stateMachine);

    fixture.factory->timerSubject->StopTimer();
    // One copy is kept so that both iterators below belong to the same vector.
    const Strings entries = fixture.journal->Entries();
    // The newest entries are at the end; the eight entries of the build come before them.
    EXPECT_EQ(Strings(entries.end() - 2, entries.end()),
              (Strings{"handler heard " + kStop, "state machine heard " + kStop}));
}

// The repeated call must return the stored outcome, failure included, and leave the journal as it
// was.
TEST(CommonElementsBuilder, ASecondBuildBuildsNothingAndRepeatsTheFirstResult) {
    for (const bool firstResult : {true, false}) {
        SCOPED_TRACE(firstResult);
        Fixture fixture;
        if (!firstResult) {
            // All three elements have to be missing for a false result; with only two missing the
            // build still succeeds.
            fixture.factory->absent = {"timer", "handler", "state machine"};
        }
        ASSERT_EQ(fixture.builder.BuildElements(), firstResult);
        const auto afterFirst = fixture.journal->Entries();
        // Capturing starts after the first build, so the warning has to come from the second call.
        ara::log::CaptureSink capture;
        EXPECT_EQ(fixture.builder.BuildElements(), firstResult);
        EXPECT_EQ(fixture.journal->Entries(), afterFirst);
        EXPECT_TRUE(
            capture.Contains("CCommonElementsBuilder::BuildElements Warning: this method was called twice or more "
                             "times! "));
    }
}

TEST(CommonElementsBuilder, AbsentObjectsAreLoggedAndTheBuildGoesOn) {
    struct Case {
        const char* name;
        // Names of the objects the factory is told not to supply.
        std::set<std::string> absent;
        bool result;
        Strings logLines;
    };
    // Leaving out the crypto wrapper also costs the credential store built over it, so the first
    // case names two objects but expects three log lines.
    const std::vector<Case> cases = {
        {"no crypto wrapper or visitor", {"crypto", "visitor"}, true,
         {"CCommonElementsBuilder::BuildElements: crypto wrapper not part of this build",
          "CCommonElementsBuilder::BuildElements: credential store not part of this build",
          "CCommonElementsBuilder::BuildElements: actions visitor not part of this build"}},
        {"no handler or state machine", {"handler", "state machine"}, true,
         {"CCommonElementsBuilder::BuildElements: element type 2 not part of this build",
          "CCommonElementsBuilder::BuildElements: element type 3 not part of this build"}},
        {"no element at all", {"timer", "handler", "state machine"}, false,
         {"CCommonElementsBuilder::BuildElements ERROR: NULL or missing elements - counter = 0"}},
    };
    for (const auto& buildCase : cases) {
        SCOPED_TRACE(buildCase.name);
        ara::log::CaptureSink capture;
        Fixture fixture;
        fixture.factory->absent = buildCase.absent;
        EXPECT_EQ(fixture.builder.Init(), buildCase.result);
        for (const auto& line : buildCase.logLines) {
            EXPECT_TRUE(capture.Contains(line)) << line;
        }
        const Strings entries = fixture.journal->Entries();
        // Every object is still asked for; registration follows only a good build.
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "element 1"), 1);
        // The text of this request depends on whether its dependency exists, so both spellings are
        // counted and the sum must be 1.
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "element 3 over the given") +
                      std::count(entries.begin(), entries.end(), "element 3 over nothing"),
                  1);
        const bool registered =
            std::find_if(entries.begin(), entries.end(), [](const std::string& entry) {
                // Searching backwards from position 0 can match only at the start, which makes
                // this a prefix test.
                return entry.rfind("register", 0) == 0;
            }) != entries.end();
        // The first case registers. The second builds successfully but has no handler, and the
        // third fails to build, so neither of them registers.
        EXPECT_EQ(registered, buildCase.result && buildCase.absent.count("handler") == 0);
    }
}

// An exception during registration must not leave Init; it becomes a false result and a log line.
TEST(CommonElementsBuilder, AThrowingRegistrationFailsTheInit) {
    ara::log::CaptureSink capture;
    Fixture fixture;
    fixture.factory->registrationThrows = true;
    EXPECT_FALSE(fixture.builder.Init());
    EXPECT_TRUE(capture.Contains("CCommonElementsBuilder::RegisterObservers exception!"));
}

TEST(CommonElementsBuilder, AnUnknownKindIsNotMapped) {
    ara::log::CaptureSink capture;
    Fixture fixture;
    ASSERT_TRUE(fixture.builder.Init());
    // The value 4 lies outside the three kinds built, and the lookup answers null instead of
    // throwing.
    EXPECT_EQ(fixture.builder.Element(static_cast<PNC_ELEMENT_TYPE>(4)), nullptr);
    EXPECT_TRUE(capture.Contains("CCommonElementsBuilder::Element - searched element type not mapped!"));
}

TEST(CommonElementsBuilder, EndingEndsEveryElementAndSilencesTheTimer) {
    Fixture fixture;
    ASSERT_TRUE(fixture.builder.Init());
    fixture.builder.EndAllStuffElements();
    EXPECT_TRUE(fixture.factory->timerSubject->IsEnded());
    EXPECT_TRUE(fixture.factory->handler->IsEnded());
    EXPECT_TRUE(fixture.factory->stateMachine->IsEnded());

    // Once the elements have ended, a stop of the timer must reach no observer, so the journal
    // stays unchanged.
    const auto beforeStop = fixture.journal->Entries();
    fixture.factory->timerSubject->StopTimer();
    EXPECT_EQ(fixture.journal->Entries(), beforeStop);

    // The weak pointer does not keep the handler alive. With the factory's reference dropped, it
    // expires only if clearing the builder releases the remaining owners.
    const std::weak_ptr<pnc::CPnCFacadeElement> handler = fixture.factory->handler;
    fixture.factory->handler.reset();
    fixture.builder.ClearElements();
    EXPECT_TRUE(handler.expired());
    EXPECT_EQ(fixture.builder.Element(kTimer), nullptr);
}

}  // namespace
