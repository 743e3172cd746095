/*
 * Drives AuthentictimeMonitor with a time source that can be switched on and off, and checks its
 * log, the event it sends to the state machine and the observers it tells. The provider sits
 * behind the singleton dispatcher; Monitor() takes a first reading through it,
 * InitComponentsFactory makes one check, and Run starts the polling. Observers and state machine
 * write into one journal, so its entries show the order between them. Tests that poll wait with
 * Eventually, because those checks run on another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <boost/any.hpp>

#include "app/CommonInfoDispatcher.h"
#include "app/CommonInfoDispatcherIntf.h"
#include "pnc_state/AuthentictimeMonitor.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/Journal.h"
#include "tests/pnc_state/EventRecordingStateMachine.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_common::info_dispatcher::CommonInfoDispatcher;
using pnc::pnc_common::info_dispatcher::CommonInfoDispatcherIntf;
using pnc::pnc_service::authentictime_monitor::AuthentictimeMonitor;
using pnc::pnc_service::authentictime_monitor::AuthentictimeMonitorObserverIntf;
using pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType;
using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::test::BoundedThread;
using pnc::test::Eventually;
using pnc::test::Journal;
using pnc::test::PlainComponent;
using pnc::test::EventRecordingStateMachine;

// Journal entries and log lines show these as numbers: 0 for available, 1 for not available.
constexpr auto kAvailable = EAuthentictimeEventType::EAuthentictimeEvent_Available;
constexpr auto kNotAvailable = EAuthentictimeEventType::EAuthentictimeEvent_NotAvailable;
// LastLine compares whole lines, so the spelling here has to stay identical to the text the
// monitor logs.
const std::string kToLong = "AuthentictimeMonitor::SwitchTimerInterval to: 1 - beacuse authentictime availability is: true";
const std::string kToShort =
    "AuthentictimeMonitor::SwitchTimerInterval to: 0 - beacuse authentictime availability is: false";
// Counted to see whether checks go on after Run and after a restart.
const std::string kCheck = "AuthentictimeMonitor::CheckAuthentictimeAvailability IN";

// The AuthenticTime client as the dispatcher asks it: a time, or none.
class SwitchableTimeProvider : public CommonInfoDispatcherIntf {
public:
    // Counts the call before looking at the availability, so readings that yield no time count
    // too. On false, `out` is left as it was.
    bool GetInfo(boost::any& out, COMMON_INFO_DATA_TYPE_DISPATCHER&&) const override {
        ++m_calls;
        if (!m_available) {
            return false;
        }
        // A boost::any gives its value back only as the exact type stored, so the u suffixes
        // matter: they make a tuple of six unsigned ints.
        out = std::make_tuple(2026u, 12u, 14u, 10u, 0u, 0u);
        return true;
    }
    void SetAvailable(bool available) { m_available = available; }
    int Calls() const { return m_calls; }

private:
    // Atomic because the test flips it while the monitor polls from another thread.
    std::atomic<bool> m_available{false};
    // Mutable because GetInfo is const and still has to count.
    mutable std::atomic<int> m_calls{0};
};

// Notes "<name>:<type>".
class RecordingMonitorObserver : public AuthentictimeMonitorObserverIntf {
public:
    RecordingMonitorObserver(std::string name, std::shared_ptr<Journal> journal)
        : m_name(std::move(name)), m_journal(std::move(journal)) {}
    void AuthentictimeMonitorUpdate(EAuthentictimeEventType type) override {
        m_journal->Add(m_name + ":" + std::to_string(static_cast<int>(type)));
    }

private:
    std::string m_name;
    // Keeps the journal it was built with, even when the fixture replaces its own.
    std::shared_ptr<Journal> m_journal;
};

// An observer of the arrival whose update fails, as one that cannot take the date does.
class ThrowingMonitorObserver : public AuthentictimeMonitorObserverIntf {
public:
    void AuthentictimeMonitorUpdate(EAuthentictimeEventType) override {
        // The message reappears after "exception: " in the log line that the exception test waits
        // for.
        throw std::invalid_argument("DateTime: microsecond out of range");
    }
};

// Position of the last line with this text, or the number of lines.
std::size_t LastLine(const ara::log::CaptureSink& log, const std::string& text) {
    const auto lines = log.Lines();
    // The not-found value is one past the last index, so in the EXPECT_LT below a missing
    // left-hand line can't pass as the earlier one.
    std::size_t found = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text == text) {
            found = i;
        }
    }
    return found;
}

// The dispatcher is one instance for the whole process, so it is reset before and after each test;
// otherwise a provider or reading could reach the next one.
class AuthentictimeMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dispatcher().ResetForTests();
        // Added after the reset, so that the reset can't take it away again.
        Dispatcher().AddInfo(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime, m_provider);
    }
    void TearDown() override { Dispatcher().ResetForTests(); }

    static CommonInfoDispatcher& Dispatcher() { return CommonInfoDispatcher::instance(); }

    // The dispatcher's first reading happens as the process starts: it sets
    // the monitor's starting situation. Readings are not reused afterwards.
    std::unique_ptr<AuthentictimeMonitor> Monitor(bool available_at_start, std::chrono::milliseconds missing = 20ms,
                                                  std::chrono::milliseconds available = 20ms) {
        // Has to precede the reading below, which fixes the situation the monitor starts from.
        m_provider->SetAvailable(available_at_start);
        boost::any first;
        Dispatcher().GetInfoData(first, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime);
        Dispatcher().EndAllStaff();
        // With the default of 20 ms for both periods, polling tests see several checks quickly.
        // Tests that pass 1h look only at the check InitComponentsFactory makes.
        auto monitor = std::make_unique<AuthentictimeMonitor>(missing, available);
        auto kind = PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC;
        monitor->SetComponentRef(kind, m_state_machine);
        return monitor;
    }

    std::shared_ptr<RecordingMonitorObserver> Observer(const std::string& name) {
        return std::make_shared<RecordingMonitorObserver>(name, m_journal);
    }

    ara::log::CaptureSink m_log;
    std::shared_ptr<SwitchableTimeProvider> m_provider = std::make_shared<SwitchableTimeProvider>();
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    // Its initialiser uses m_journal, so it must stay declared after it.
    std::shared_ptr<EventRecordingStateMachine> m_state_machine = std::make_shared<EventRecordingStateMachine>(m_journal);
};

TEST_F(AuthentictimeMonitorTest, TransitionsOfTheFirstCheck) {
    struct Row {
        const char* name;
        bool at_construction;
        bool at_first_check;
        std::vector<std::string> journal;
        std::string last_switch;
    };
    // Only the change from missing to available fills the journal. In the third row the state
    // machine gets ev13 first, then the observers run newest first, C, B, A, and then the period
    // switches.
    const std::vector<Row> rows{
        {"available throughout: nothing sent, long period", true, true, {}, kToLong},
        {"missing throughout: nothing sent, short period", false, false, {}, kToShort},
        {"arrives at the first check: event, observers, then the long period", false, true,
         {"ev13", "C:0", "B:0", "A:0"}, kToLong},
        {"lost at the first check: no event, no type-1 observer, short period", true, false, {}, kToShort},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, the Contains checks could be satisfied by lines of the previous row.
        m_log.Clear();
        m_journal = std::make_shared<Journal>();
        // The recording state machine holds the journal it was given, so a new journal needs a new
        // state machine as well.
        m_state_machine = std::make_shared<EventRecordingStateMachine>(m_journal);
        // The framework calls SetUp once per test, but each row needs a dispatcher that has not
        // kept the previous row's readings.
        SetUp();
        auto monitor = Monitor(row.at_construction, 1h, 1h);
        for (const char* name : {"A", "B", "C"}) {
            monitor->RegisterObserver(kAvailable, Observer(name));
        }
        m_provider->SetAvailable(row.at_first_check);
        // The first check is finished when this returns, so the journal can be compared without
        // waiting.
        monitor->InitComponentsFactory();
        EXPECT_EQ(m_journal->Entries(), row.journal);
        const auto lines = m_log.Lines();
        std::string last_switch;
        for (const auto& line : lines) {
            // rfind with position 0 tests for a prefix. The last match wins, so the text compared
            // is the period in force at the end.
            if (line.text.rfind("AuthentictimeMonitor::SwitchTimerInterval to: ", 0) == 0) {
                last_switch = line.text;
            }
        }
        EXPECT_EQ(last_switch, row.last_switch);
        if (!row.journal.empty()) {
            EXPECT_LT(LastLine(m_log, "AuthentictimeMonitor::NotifyObserversEvent() notified 3 observers, for the event type: 0"),
                      LastLine(m_log, kToLong))
                << "the period switches after the observers";
        }
        // All three observers are registered for type 0, so the loss, which is type 1, finds an
        // empty list.
        if (row.at_construction && !row.at_first_check) {
            EXPECT_TRUE(m_log.Contains(
                "AuthentictimeMonitor::NotifyObserversEvent() there are no observers registered for the event type: 1"));
        }
        EXPECT_TRUE(m_log.Contains("AuthentictimeMonitor::InitComponentsFactory timer initialization result: true"));
    }
}

TEST_F(AuthentictimeMonitorTest, PollingFollowsTheTimeBothWays) {
    auto monitor = Monitor(false);
    monitor->RegisterObserver(kAvailable, Observer("A"));
    monitor->RegisterObserver(kNotAvailable, Observer("A"));
    monitor->InitComponentsFactory();
    monitor->Run();
    m_provider->SetAvailable(true);
    // Two entries mean ev13 and A:0. Waiting for both before the time is withdrawn makes sure a
    // poll has seen it; a quick on and off could fall between two polls.
    ASSERT_TRUE(Eventually([&] { return m_journal->Entries().size() >= 2; }));
    m_provider->SetAvailable(false);
    ASSERT_TRUE(Eventually([&] { return m_journal->Entries().size() >= 3; }));
    monitor->Stop();
    // Compared after Stop, so no later check can add to it. The loss adds only A:1, as the state
    // machine gets an event for the arrival alone.
    EXPECT_EQ(m_journal->Entries(), (std::vector<std::string>{"ev13", "A:0", "A:1"}));
    EXPECT_TRUE(m_log.Contains(kToShort));
    EXPECT_TRUE(m_log.Contains(
        "AuthentictimeMonitor::NotifyObserversEvent() notified 1 observers, for the event type: 1"));
}

TEST_F(AuthentictimeMonitorTest, AnExceptionOfACheckIsLoggedAsAnErrorAndPollingGoesOn) {
    auto monitor = Monitor(false);
    monitor->RegisterObserver(kAvailable, std::make_shared<ThrowingMonitorObserver>());
    monitor->RegisterObserver(kNotAvailable, Observer("A"));
    monitor->InitComponentsFactory();
    monitor->Run();
    m_provider->SetAvailable(true);
    const std::string failed = "AuthentictimeMonitor::CheckAuthentictimeAvailabilityCallback FAILED - exception: "
                               "DateTime: microsecond out of range";
    ASSERT_TRUE(Eventually([&] { return m_log.Contains(failed); }));
    m_provider->SetAvailable(false);
    // A:1 is told only on a change from available to missing, so it also shows that the arrival
    // was kept although its observer threw.
    EXPECT_TRUE(Eventually([&] { return m_journal->Count("A:1") == 1; })) << "the time that went away is still told";
    monitor->Stop();
    for (const auto& line : m_log.Lines()) {
        if (line.text == failed) {
            EXPECT_EQ(line.level, ara::log::LogLevel::kError);
        }
    }
}

TEST_F(AuthentictimeMonitorTest, StopThenRunResumesPolling) {
    auto monitor = Monitor(false);
    monitor->Run();
    EXPECT_TRUE(m_log.Contains("AuthentictimeMonitor::Run - component already running or initialization is missed!"));
    monitor->InitComponentsFactory();
    monitor->Run();
    monitor->Run();
    // The first warning comes from the Run before InitComponentsFactory, the second from the
    // repeated Run; the Run between them starts the polling and adds none.
    EXPECT_EQ(m_log.Count("AuthentictimeMonitor::Run - component already running or initialization is missed!"), 2u);
    // InitComponentsFactory makes a check of its own, so a single line would not prove that the
    // timer works.
    ASSERT_TRUE(Eventually([&] { return m_log.Count(kCheck) >= 3; }));
    monitor->Stop();
    monitor->Stop();
    EXPECT_TRUE(m_log.Contains("AuthentictimeMonitor::Stop() - COMPONENT ALREADY STOPPED!"));

    // Taken while polling is stopped, so the two further checks can only come from the second Run.
    // No new InitComponentsFactory is needed after Stop.
    const auto checks = m_log.Count(kCheck);
    monitor->Run();
    ASSERT_TRUE(Eventually([&] { return m_log.Count(kCheck) >= checks + 2; }));
    monitor->Stop();
}

TEST_F(AuthentictimeMonitorTest, RegistrationPerTypeByObjectNewestFirst) {
    auto monitor = Monitor(false, 1h, 1h);
    const auto a = Observer("A");
    monitor->RegisterObserver(kAvailable, a);
    monitor->RegisterObserver(kAvailable, a);
    EXPECT_TRUE(m_log.Contains("AuthentictimeMonitor::RegisterObserver() obs already registered for the event type: 0"));
    monitor->RegisterObserver(kNotAvailable, a);
    // A null observer is accepted here and noticed only when the list is notified.
    monitor->RegisterObserver(kAvailable, nullptr);
    monitor->RegisterObserver(kAvailable, Observer("B"));

    m_provider->SetAvailable(true);
    monitor->InitComponentsFactory();
    // The list for type 0 holds A, null, B. Walked from the newest it gives B, then the null,
    // which is logged and skipped, then A, hence 2 notified.
    EXPECT_EQ(m_journal->Entries(), (std::vector<std::string>{"ev13", "B:0", "A:0"}));
    EXPECT_TRUE(m_log.Contains(
        "AuthentictimeMonitor::NotifyObserversEvent() founded a NULL observer registered for this event type: 0"));
    EXPECT_TRUE(m_log.Contains("AuthentictimeMonitor::NotifyObserversEvent() notified 2 observers, for the event type: 0"));

    // The observer alone leaves both lists.
    monitor->UnregisterObserver(a);
    // The null entry and B are still registered here and are cleared by this call.
    monitor->EndAllStuff();
    EXPECT_TRUE(m_log.Contains("AuthentictimeMonitor::UnregisterObservers() - all the observers was unregistered!"));
    EXPECT_TRUE(m_log.Contains("AuthentictimeMonitor::EndAllStuff - successfully!"));
}

TEST_F(AuthentictimeMonitorTest, WithoutAStateMachineTheArrivalIsLoggedAndStillNotified) {
    auto monitor = Monitor(false, 1h, 1h);
    auto kind = PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC;
    // Replaces the state machine that Monitor() handed over. A component that is no state machine
    // leaves the reference null, so no ev13 can be sent.
    monitor->SetComponentRef(kind, std::make_shared<PlainComponent>());
    auto other = PNC_COMPONENT_TYPE::E_PNC_CT_ZornManager;
    // A real state machine under another kind is refused too; were it kept, ev13 would show up in
    // the journal below.
    monitor->SetComponentRef(other, m_state_machine);
    EXPECT_TRUE(m_log.Contains("AuthentictimeMonitor::SetComponentRef warning - comp not mapped!"));
    monitor->RegisterObserver(kAvailable, Observer("A"));
    m_provider->SetAvailable(true);
    monitor->InitComponentsFactory();
    EXPECT_EQ(m_journal->Entries(), std::vector<std::string>{"A:0"});
    EXPECT_TRUE(m_log.Contains(
        "AuthentictimeMonitor::TriggerCheckForCrtValidity error - m_pnc_sm_intf or sm_ev are NULL!"));
    EXPECT_TRUE(m_log.Contains(kToLong));
}

// The timer runs the check with its own mutex held, and the check holds the
// monitor's check and observer locks while an observer runs. Stop, from
// another thread, must wait for that check and then return.
TEST_F(AuthentictimeMonitorTest, StopWhileACheckHoldsTheMonitorsLocksReturnsOnceItEnds) {
    struct BlockingObserver : AuthentictimeMonitorObserverIntf {
        void AuthentictimeMonitorUpdate(EAuthentictimeEventType) override {
            std::unique_lock<std::mutex> lock(mutex);
            inside = true;
            changed.notify_all();
            // wait gives up this observer's mutex while it sleeps, so the test can read `inside`
            // and set `released`. The predicate guards against spurious wake-ups.
            changed.wait(lock, [this] { return released; });
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool released = false;
    };
    const auto observer = std::make_shared<BlockingObserver>();
    auto monitor = Monitor(false);
    monitor->RegisterObserver(kAvailable, observer);
    monitor->InitComponentsFactory();
    monitor->Run();
    // Turned on only after InitComponentsFactory: the check made there would otherwise enter the
    // blocking observer on this thread, with nobody left to release it.
    m_provider->SetAvailable(true);
    {
        std::unique_lock<std::mutex> lock(observer->mutex);
        // From here on a check is known to be inside the observer, so Stop is called against held
        // locks and not between two polls.
        ASSERT_TRUE(observer->changed.wait_for(lock, 10s, [&] { return observer->inside; }));
    }
    std::atomic<bool> stopped{false};
    BoundedThread stopper([&] {
        monitor->Stop();
        stopped = true;
    });
    // Registration waits for the observer lock too, and gets it afterwards.
    BoundedThread registrar([&] { monitor->RegisterObserver(kNotAvailable, Observer("late")); });
    // Gives Stop time to return too early. A slow machine can't make the next check fail wrongly,
    // as the observer is still blocked.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(stopped.load());
    {
        // Setting the flag under the mutex keeps the observer from missing the notification
        // between testing its predicate and going to sleep.
        std::lock_guard<std::mutex> lock(observer->mutex);
        observer->released = true;
    }
    observer->changed.notify_all();
    stopper.Join(10s);
    registrar.Join(10s);
    EXPECT_TRUE(stopped.load());
}

TEST_F(AuthentictimeMonitorTest, DestroyingARunningMonitorStopsAndJoinsIt) {
    auto monitor = Monitor(false);
    monitor->InitComponentsFactory();
    monitor->Run();
    monitor.reset();
    const auto calls = m_provider->Calls();
    std::this_thread::sleep_for(100ms);
    // 100 ms cover about five periods of 20 ms, so a timer that outlived the monitor would have
    // raised the count.
    EXPECT_EQ(m_provider->Calls(), calls);
}

}  // namespace
