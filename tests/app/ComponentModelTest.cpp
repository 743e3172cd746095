/*
 * Covers the building blocks of the component model: callback routines, the state flags of
 * components and elements, and singleton construction. Routines are stored in a boost::any, so a
 * call succeeds only if the stored std::function has exactly the signature expected for that kind
 * and overload. The component tests follow the flags through run, stop and end, repeated calls
 * included. The singleton test releases several threads at once on the first use of instance().
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/CCallbackRoutineDispatcher.h"
#include "app/CPnCFacadeComponent.h"
#include "app/CPnCFacadeElement.h"
#include "app/SingletonTokenCTOR.h"
#include "platform/log/CaptureSink.h"

namespace {

using pnc::pnc_utilities::COMMON_ROUTINE_ACTION_TYPE;
using pnc::routine_intf::CCallbackRoutineDispatcher;

constexpr auto kFactoryReset = COMMON_ROUTINE_ACTION_TYPE::E_CRAT_FactoryResetTrigger;
constexpr auto kUnknownRoot = COMMON_ROUTINE_ACTION_TYPE::E_CRAT_UnknownRootCertificateReport;
// T1 marks the overload without arguments and T3 the one with three.
const std::string kT1Failed = "905X CCallbackRoutineDispatcher::ExecuteCallbackRoutine T1 - FAILED";
const std::string kT3Failed = "905X CCallbackRoutineDispatcher::ExecuteCallbackRoutine T3 - FAILED";

using NoArguments = std::function<bool()>;
using MovedArguments = std::function<bool(std::string&&, std::string&&, bool)>;
using CopiedArguments = std::function<bool(std::string, std::string, bool)>;

// True only if all three arguments arrive unchanged, so a swapped or lost text makes the case
// fail.
bool TakesReport(std::string evse, std::string certificate, bool v2g) {
    return evse == "EVSE-1" && certificate == "CERT" && v2g;
}

struct RoutineCase {
    const char* name;
    COMMON_ROUTINE_ACTION_TYPE kind;
    boost::any routine;  // empty: nothing installed
    // Chooses the overload of ExecuteCallbackRoutine to call, independently of the signature
    // stored.
    bool threeArguments;
    bool expected;
    const std::string* logLine;  // nullptr: nothing logged
};

// With three arguments, the unknown root report needs a routine taking rvalue texts, while the
// factory reset kind needs one taking copies. The same TakesReport routine therefore fails under
// the first kind and runs under the second.
TEST(CallbackRoutineDispatcher, RunsOnlyTheSignatureOfTheKind) {
    const std::vector<RoutineCase> cases = {
        {"missing routine", kFactoryReset, {}, false, false, nullptr},
        {"missing three-argument routine", kUnknownRoot, {}, true, false, nullptr},
        {"trigger", kFactoryReset, NoArguments([] { return true; }), false, true, nullptr},
        {"trigger yielding false", kFactoryReset, NoArguments([] { return false; }), false, false, nullptr},
        {"empty trigger", kFactoryReset, NoArguments(), false, false, &kT1Failed},
        {"throwing trigger", kFactoryReset, NoArguments([]() -> bool { throw std::runtime_error("x"); }), false,
         false, &kT1Failed},
        {"three-argument routine run without arguments", kFactoryReset, CopiedArguments(TakesReport), false, false,
         &kT1Failed},
        {"report taking moved texts", kUnknownRoot,
         MovedArguments([](std::string&& evse, std::string&& certificate, bool v2g) {
             // Inside the lambda the named parameters are lvalues, so they have to be moved again
             // to be passed on without a copy.
             return TakesReport(std::move(evse), std::move(certificate), v2g);
         }),
         true, true, nullptr},
        {"report stored with copied texts", kUnknownRoot, CopiedArguments(TakesReport), true, false, &kT3Failed},
        {"copied texts under another kind", kFactoryReset, CopiedArguments(TakesReport), true, true, nullptr},
        {"moved texts under another kind", kFactoryReset,
         MovedArguments([](std::string&&, std::string&&, bool) { return true; }), true, false, &kT3Failed},
        {"empty report", kUnknownRoot, MovedArguments(), true, false, &kT3Failed},
        {"not a function at all", kUnknownRoot, 42, true, false, &kT3Failed},
    };
    for (const auto& routineCase : cases) {
        SCOPED_TRACE(routineCase.name);
        ara::log::CaptureSink capture;
        CCallbackRoutineDispatcher receiver;
        // An empty any means nothing is registered, which fails silently. An empty std::function
        // is a value, gets registered and fails with a log line when run.
        if (!routineCase.routine.empty()) {
            receiver.RegisterCallbackRoutine(routineCase.kind, routineCase.routine);
        }
        // The table is const, so a copy is made that can be moved into the call.
        auto kind = routineCase.kind;
        const bool result = routineCase.threeArguments
                                ? receiver.ExecuteCallbackRoutine(std::move(kind), "EVSE-1", "CERT", true)
                                : receiver.ExecuteCallbackRoutine(std::move(kind));
        EXPECT_EQ(result, routineCase.expected);
        if (routineCase.logLine != nullptr) {
            // Exactly one line is required, so a failure logged twice would be noticed.
            EXPECT_EQ(capture.Count(*routineCase.logLine), 1u);
        } else {
            EXPECT_TRUE(capture.Lines().empty());
        }
    }
}

// The first routine yields false and the second true, so a true result shows which of them ran.
TEST(CallbackRoutineDispatcher, SecondInstallationReplacesTheFirst) {
    CCallbackRoutineDispatcher receiver;
    receiver.RegisterCallbackRoutine(kFactoryReset, NoArguments([] { return false; }));
    receiver.RegisterCallbackRoutine(kFactoryReset, NoArguments([] { return true; }));
    EXPECT_TRUE(receiver.ExecuteCallbackRoutine(COMMON_ROUTINE_ACTION_TYPE::E_CRAT_FactoryResetTrigger));
}

// Overrides only the factory step, so the running and ended flags checked below are those of the
// base class.
class PlainComponent : public pnc::CPnCFacadeComponent {
public:
    void InitComponentsFactory() override { m_factory_done = true; }
};

TEST(FacadeComponent, DefaultFlagsAndEndingAreIdempotent) {
    PlainComponent component;
    EXPECT_FALSE(component.IsFactoryDone());
    EXPECT_FALSE(component.IsRunning());
    EXPECT_FALSE(component.IsEnded());

    // Stopping a component that was never started must leave it not running.
    component.Stop();
    EXPECT_FALSE(component.IsRunning());
    component.Run();
    component.Run();
    EXPECT_TRUE(component.IsRunning());
    component.Stop();
    EXPECT_FALSE(component.IsRunning());

    component.EndAllStuff();
    component.EndAllStuff();
    EXPECT_TRUE(component.IsEnded());

    auto elementKind = pnc::pnc_utilities::PNC_ELEMENT_TYPE::E_PNC_ET_AuthenticationTimerSubject;
    auto componentKind = pnc::pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_Persistence;
    component.SetElementRef(elementKind, std::make_shared<pnc::CPnCFacadeElement>());
    component.SetComponentRef(componentKind, std::make_shared<PlainComponent>());
    // Handing over element and component references must not start the component.
    EXPECT_FALSE(component.IsRunning());
}

TEST(FacadeElement, ElementTypeIsAlwaysZero) {
    pnc::CPnCFacadeElement element;
    EXPECT_EQ(static_cast<int>(element.ElementTypeT()), 0);
}

class CountedSingleton : public pnc::pnc_common::templates::singletons::SingletonTokenCTOR<CountedSingleton> {
public:
    // The constructor is public, but it demands a token, which keeps code without one from
    // building an instance.
    explicit CountedSingleton(token) { ++constructions; }
    static std::atomic<int> constructions;
};
std::atomic<int> CountedSingleton::constructions{0};

// Checked at compile time: dropping the token parameter would break the build.
static_assert(!std::is_default_constructible_v<CountedSingleton>, "only instance() may build the singleton");

TEST(SingletonTokenCTOR, ConcurrentFirstUseBuildsOneInstance) {
    std::vector<const CountedSingleton*> seen(8, nullptr);
    // Start signal: the threads spin until it is set, so that their first calls to instance() fall
    // close together.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            while (!go) {
                std::this_thread::yield();
            }
            // Each thread writes only its own slot, and the slots are read after the joins, so no
            // lock is needed.
            seen[i] = &CountedSingleton::instance();
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    // A set keeps equal pointers once, so eight identical addresses leave a size of 1.
    EXPECT_EQ(std::set<const CountedSingleton*>(seen.begin(), seen.end()).size(), 1u);
    // Also rules out a second instance that was built and then discarded, which the addresses
    // alone would not reveal. The count holds because no other test here uses this type.
    EXPECT_EQ(CountedSingleton::constructions, 1);
}

}  // namespace
