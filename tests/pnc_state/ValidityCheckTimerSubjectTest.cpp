/*
 * Exercises the periodic validity check timer with a real thread and a short period. The recording
 * state machine and the recording observer write to one shared journal, so the order of events and
 * notifications can be compared as a list of strings, while the captured log shows refusals and
 * errors. Run notifies the observers before it returns; each later period sends the check event
 * first and then notifies again. Tests therefore look at the journal right after Run for the first
 * notification and poll with a bound for the periodic ones.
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
#include <vector>

#include "pnc_state/ValidityCheckTimerSubject.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/Journal.h"
#include "tests/pnc_state/EventRecordingStateMachine.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_service::pnc_validity_check_timer::IValidityTimerObserver;
using pnc::pnc_service::pnc_validity_check_timer::ValidityCheckTimerSubject;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::test::BoundedThread;
using pnc::test::Eventually;
using pnc::test::Journal;
using pnc::test::PlainComponent;
using pnc::test::EventRecordingStateMachine;

// Short enough to see several periods in one test, yet long enough that checks made directly after
// Run normally come before the first periodic pass.
constexpr auto kPeriod = 50ms;
// Matched against the log text as it stands, so the spelling has to follow the logged message
// exactly.
const std::string kNullObserver = "ValidityCheckTimerSubject::NotifyAllTheObservers warning - founded a NULL observer!";
const std::string kNoStateMachine = "ValidityCheckTimerSubject::CheckCrtAvailability error - m_sm or sm_ev are NULL!";

class RecordingObserver : public IValidityTimerObserver {
public:
    explicit RecordingObserver(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}
    void Update() override { m_journal->Add("obs"); }

private:
    std::shared_ptr<Journal> m_journal;
};

// An observer whose check fails, as a renewal check on a date it cannot take does.
class ThrowingObserver : public IValidityTimerObserver {
public:
    void Update() override { throw std::out_of_range("Day of month is not valid for year"); }
};

// The journal is declared before the state machine and the observer because both are built from
// it. Each test holds its timer as a local, so the timer is gone before these members are
// destroyed.
class ValidityCheckTimer : public ::testing::Test {
protected:
    // Wired to a recording state machine (unless given another component),
    // observed by one recording observer, initialised.
    std::unique_ptr<ValidityCheckTimerSubject> Wired(std::shared_ptr<pnc::CPnCFacadeComponent> state_machine = nullptr) {
        auto timer = std::make_unique<ValidityCheckTimerSubject>(kPeriod);
        auto kind = PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC;
        // The component reference is set before InitComponentsFactory, which looks for the state
        // machine and logs an error when the component is not one.
        timer->SetComponentRef(kind, state_machine ? state_machine : m_state_machine);
        EXPECT_TRUE(timer->RegisterObs(m_observer));
        timer->InitComponentsFactory();
        return timer;
    }

    std::size_t Entries() const { return m_journal->Entries().size(); }

    ara::log::CaptureSink m_log;
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    std::shared_ptr<EventRecordingStateMachine> m_state_machine = std::make_shared<EventRecordingStateMachine>(m_journal);
    std::shared_ptr<RecordingObserver> m_observer = std::make_shared<RecordingObserver>(m_journal);
};

TEST_F(ValidityCheckTimer, RunNotifiesOnceThenEachPeriodSendsTheCheckBeforeTheObservers) {
    const auto timer = Wired();
    timer->Run();
    // Exactly one entry directly after Run shows that the first notification is made before Run
    // returns, and that no check event goes with it.
    EXPECT_EQ(m_journal->Entries(), std::vector<std::string>{"obs"});
    // Five entries are one from Run plus two periods of two entries each: 1 + 2 * 2 = 5.
    ASSERT_TRUE(Eventually([&] { return Entries() >= 5; }));
    timer->Stop();
    const auto entries = m_journal->Entries();
    // Further periods may have added entries before Stop took effect, so just the first five are
    // compared.
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 5),
              (std::vector<std::string>{"obs", "ev13", "obs", "ev13", "obs"}));
    EXPECT_TRUE(m_log.Contains("ValidityCheckTimerSubject::CheckCrtAvailability sent ev ESMPncExtEvent_CrtAvailabilityCyclicCheck"));
}

TEST_F(ValidityCheckTimer, ASecondRunIsRefusedAndStopThenRunNotifiesOnceAndChecksNoMore) {
    auto timer = std::make_unique<ValidityCheckTimerSubject>(kPeriod);
    // This timer was never wired or initialised, which Run reports with the same message as a
    // second start.
    timer->Run();
    EXPECT_TRUE(m_log.Contains("ValidityCheckTimerSubject::Run() -comp is already running or missing init!"));

    timer = Wired();
    timer->Run();
    timer->Run();
    // One message comes from the uninitialised timer above and one from the second Run on the
    // wired timer.
    EXPECT_EQ(m_log.Count("ValidityCheckTimerSubject::Run() -comp is already running or missing init!"), 2u);
    timer->Stop();
    timer->Stop();
    EXPECT_TRUE(m_log.Contains("ValidityCheckTimerSubject::Stop() COMPONENT ALREADY STOPPED!"));

    const auto before = Entries();
    timer->Run();
    // After a Stop, Run still makes its immediate notification, hence exactly one more entry, but
    // it starts no periodic checks.
    EXPECT_EQ(Entries(), before + 1);
    // Four periods, 200 ms, would be ample time for a restarted timer to add entries.
    std::this_thread::sleep_for(4 * kPeriod);
    EXPECT_EQ(Entries(), before + 1) << "the timer stays stopped";
    timer->Stop();
}

TEST_F(ValidityCheckTimer, StopDuringACallbackReturnsAfterIt) {
    // The second Update (the first periodic one) blocks until released.
    struct BlockingObserver : IValidityTimerObserver {
        void Update() override {
            std::unique_lock<std::mutex> lock(mutex);
            // The first call comes from Run on the test's own thread, where blocking would hang
            // the test. The second comes from the timer's thread, so that is the one to hold.
            if (++calls == 2) {
                inside = true;
                changed.notify_all();
                // Waiting gives up the mutex, which lets the test read inside and set released
                // while the callback is held.
                changed.wait(lock, [this] { return released; });
                journal.Add("callback ended");
            }
        }
        std::mutex mutex;
        std::condition_variable changed;
        int calls = 0;
        bool inside = false;
        bool released = false;
        Journal journal;
    };
    const auto observer = std::make_shared<BlockingObserver>();
    auto timer = Wired();
    timer->RegisterObs(observer);
    timer->Run();
    {
        std::unique_lock<std::mutex> lock(observer->mutex);
        ASSERT_TRUE(observer->changed.wait_for(lock, 10s, [&] { return observer->inside; }));
    }
    std::atomic<bool> stopped{false};
    BoundedThread stopper([&] {
        timer->Stop();
        stopped = true;
        observer->journal.Add("stop returned");
    });
    // Gives Stop time to return too early; the flag still being false afterwards shows that it is
    // waiting for the callback.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(stopped.load());
    {
        // Setting the flag under the mutex ensures the waiting callback cannot miss the change
        // between its check and its wait.
        std::lock_guard<std::mutex> lock(observer->mutex);
        observer->released = true;
    }
    observer->changed.notify_all();
    stopper.Join();
    EXPECT_EQ(observer->journal.Entries(), (std::vector<std::string>{"callback ended", "stop returned"}));
}

TEST_F(ValidityCheckTimer, RegistrationRefusesDuplicatesAndKeepsEmptyEntries) {
    const auto timer = Wired();
    // Drops the messages of the registration done in Wired, so the counts below belong to the
    // duplicate alone.
    m_log.Clear();
    EXPECT_FALSE(timer->RegisterObs(m_observer));
    EXPECT_EQ(m_log.Count("[ValidityCheckTimerSubject] Obs registred exit"), 1u);
    // The refusal text begins with the success text, so this check relies on Contains comparing
    // whole messages and not substrings.
    EXPECT_FALSE(m_log.Contains("[ValidityCheckTimerSubject] Obs registred"));

    // Null observers are exempt from the duplicate check: both calls succeed and leave two entries
    // in the list.
    EXPECT_TRUE(timer->RegisterObs(nullptr));
    EXPECT_TRUE(timer->RegisterObs(nullptr));
    timer->Run();
    // The immediate pass logs one warning for each null entry and still reaches the real observer;
    // the next period brings the count to 4.
    EXPECT_EQ(m_log.Count(kNullObserver), 2u);
    EXPECT_EQ(Entries(), 1u);
    ASSERT_TRUE(Eventually([&] { return m_log.Count(kNullObserver) >= 4; }));
    timer->Stop();

    timer->UnregisterObs(m_observer);
    timer->UnregisterObs(std::make_shared<RecordingObserver>(m_journal));  // never registered: nothing
    const auto before = Entries();
    timer->Run();
    EXPECT_EQ(Entries(), before);
    timer->Stop();
}

TEST_F(ValidityCheckTimer, WithoutAStateMachineEachPeriodLogsTheErrorAndStillNotifies) {
    const auto timer = Wired(std::make_shared<PlainComponent>());
    EXPECT_TRUE(m_log.Contains("[ValidityCheckTimerSubject] PNC machine state is NULL"));
    timer->Run();
    // Three notifications are the one from Run and two periodic ones, matching the two logged
    // errors.
    ASSERT_TRUE(Eventually([&] { return m_log.Count(kNoStateMachine) >= 2 && Entries() >= 3; }));
    timer->Stop();
    for (const auto& entry : m_journal->Entries()) {
        EXPECT_EQ(entry, "obs");
    }
}

TEST_F(ValidityCheckTimer, AnExceptionOfAPeriodIsLoggedAsAnErrorAndTheNextPeriodRuns) {
    const auto timer = Wired();
    timer->Run();
    // Registered after Run so that the immediate notification on the test's thread does not meet
    // the throwing observer; the exception then arises inside a period.
    EXPECT_TRUE(timer->RegisterObs(std::make_shared<ThrowingObserver>()));
    const std::string failed = "ValidityCheckTimerSubject::CheckCrtValidityAndNotifySubscribers FAILED - exception: "
                               "Day of month is not valid for year";
    const auto errors = [&] {
        std::size_t count = 0;
        for (const auto& line : m_log.Lines()) {
            count += line.text == failed && line.level == ara::log::LogLevel::kError ? 1 : 0;
        }
        return count;
    };
    // A second error can come only from a later period, so it proves that the first exception did
    // not end the timer's thread.
    EXPECT_TRUE(Eventually([&] { return errors() >= 2; }));
    timer->Stop();
}

TEST_F(ValidityCheckTimer, DestroyingARunningTimerStopsAndJoinsIt) {
    auto timer = Wired();
    timer->Run();
    timer.reset();
    // Read after the destructor has returned, so any later entry would come from a thread that
    // outlived its timer.
    const auto entries = Entries();
    std::this_thread::sleep_for(3 * kPeriod);
    EXPECT_EQ(Entries(), entries);
}

}  // namespace
