/*
 * Runs one restartable timeout on a thread of its own and reports Start, Stop and Timeout to the
 * observers registered for each event. StartTimer, StopTimer and HaltAndJoin each open an
 * OperationScope, which admits one thread at a time yet gives up the state mutex while threads are
 * joined or observers called. Start and Stop reach observers on the thread that called the
 * operation, Timeout on the timer thread through TimeoutEventCallback. The observer map has its
 * own mutex, so observers can be registered or removed while an operation is under way.
 */
#include "app/CAuthenticationTimerSubject.h"

#include <algorithm>

#include "app/RunCatching.h"
#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth_timer {

// One StartTimer, StopTimer or end at a time: a call from another thread waits
// until the running one has finished; a call from the running one's own
// thread (an observer's Update) runs nested. Flags held by the scope are
// cleared on every way out, also when an observer throws.
class CAuthenticationTimerSubject::OperationScope {
public:
    // The mutex alone cannot keep operations apart, because Unlocked gives it up midway;
    // m_operation_thread marks the operation as still running during that gap. A nested scope
    // finds its own thread id there and does not wait, since waiting for itself would never end.
    explicit OperationScope(CAuthenticationTimerSubject& subject)
        : m_subject(subject), m_lock(subject.m_state_mutex) {
        const auto self = std::this_thread::get_id();
        m_outermost = subject.m_operation_thread != self;
        if (m_outermost) {
            subject.m_operation_done.wait(m_lock, [&] { return subject.m_operation_thread == std::thread::id{}; });
            subject.m_operation_thread = self;
        }
    }

    ~OperationScope() {
        // The lock is missing here when a step threw inside Unlocked, between unlock and relock;
        // the flags and m_operation_thread may only change under it.
        if (!m_lock.owns_lock()) {
            m_lock.lock();
        }
        for (bool* flag : m_held) {
            *flag = false;
        }
        if (m_outermost) {
            m_subject.m_operation_thread = std::thread::id{};
            m_subject.m_operation_done.notify_all();
        }
    }

    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    void Hold(bool& flag) {
        flag = true;
        m_held.push_back(&flag);
    }

    void Release(bool& flag) {
        flag = false;
        m_held.erase(std::remove(m_held.begin(), m_held.end(), &flag), m_held.end());
    }

    // Joining and notifying happen without the state mutex.
    template <typename Step>
    void Unlocked(Step step) {
        m_lock.unlock();
        step();
        m_lock.lock();
    }

private:
    CAuthenticationTimerSubject& m_subject;
    std::unique_lock<std::mutex> m_lock;
    bool m_outermost = false;
    // Holds just the flags this scope set, so a nested scope cannot clear those of the operation
    // around it.
    std::vector<bool*> m_held;
};

CAuthenticationTimerSubject::CAuthenticationTimerSubject(std::chrono::milliseconds timeout)
    : m_timer(std::make_unique<CAuthenticationTimer>()),
      m_timeout(timeout),
      m_logger(ara::log::CreateLogger("FTSB", "PnC - Auth Timer Subject")) {}

CAuthenticationTimerSubject::~CAuthenticationTimerSubject() { HaltAndJoin(); }

void CAuthenticationTimerSubject::RegisterObserver(const EventType& event,
                                                   std::shared_ptr<IAuthenticationTimerObserver> observer) {
    std::lock_guard<std::mutex> lock(m_observers_mutex);
    auto& observers = m_observers[event];
    if (std::find(observers.begin(), observers.end(), observer) == observers.end()) {
        observers.push_front(std::move(observer));
    }
}

bool CAuthenticationTimerSubject::ObserverIsRegisteredForTimerEvent(
    EventType event, std::shared_ptr<IAuthenticationTimerObserver> observer) const {
    std::lock_guard<std::mutex> lock(m_observers_mutex);
    const auto observers = m_observers.find(event);
    return observers != m_observers.end() &&
           std::find(observers->second.begin(), observers->second.end(), observer) != observers->second.end();
}

void CAuthenticationTimerSubject::UnregisterObserver(const EventType& event,
                                                     std::shared_ptr<IAuthenticationTimerObserver> observer) {
    if (!observer) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_observers_mutex);
    const auto observers = m_observers.find(event);
    if (observers != m_observers.end()) {
        observers->second.remove(observer);
    }
}

void CAuthenticationTimerSubject::UnregisterObserver(std::shared_ptr<IAuthenticationTimerObserver> observer) {
    if (!observer) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_observers_mutex);
    for (auto& observers : m_observers) {
        observers.second.remove(observer);
    }
}

void CAuthenticationTimerSubject::UnregisterObservers() {
    {
        std::lock_guard<std::mutex> lock(m_observers_mutex);
        m_observers.clear();
    }
    m_logger.LogInfo() << "CAuthenticationTimerSubject::UnregisterObservers() - all the observers was unregistered!";
}

void CAuthenticationTimerSubject::StartTimer() {
    OperationScope scope(*this);
    if (m_start_in_progress) {
        return;
    }
    scope.Hold(m_start_in_progress);
    // joinable() stays true for a thread whose timeout has expired until it is joined, and
    // assigning to a joinable std::thread calls std::terminate, so an expired timer takes this
    // branch as well.
    if ((m_timer_thread.joinable() || m_timer_running) && !m_stop_in_progress) {
        scope.Hold(m_stop_in_progress);
        HaltAndAnnounceStop(scope);
        // Released before Start is announced, so that a Start observer calling StopTimer does halt
        // the new timer; with the flag still held, that call would return at once.
        scope.Release(m_stop_in_progress);
    }
    m_logger.LogInfo() << "CAuthenticationTimerSubject::StartTimer() call in - was set to " << m_timeout.count()
                       << " [milliseconds] timeout...)";
    // The thread uses this raw pointer and `this`; both stay valid because the destructor joins
    // the thread before the members are destroyed.
    CAuthenticationTimer* timer = m_timer.get();
    timer->Arm();
    m_timer_thread = std::thread([this, timer] {
        pnc::platform::NameThisThread("pnc-auth-timer");
        timer->Start(m_timeout, [this] {
            RunCatching(m_logger, "CAuthenticationTimerSubject::TimeoutEventCallback",
                        [this] { TimeoutEventCallback(); });
        });
    });
    m_timer_running = true;
    scope.Unlocked([&] { NotifyEvent(EventType::E_AuthTimerEvent_Start); });
}

void CAuthenticationTimerSubject::StopTimer() {
    OperationScope scope(*this);
    if (m_stop_in_progress) {
        return;
    }
    scope.Hold(m_stop_in_progress);
    HaltAndAnnounceStop(scope);
}

void CAuthenticationTimerSubject::EndAllStuff() {
    CPnCFacadeElement::EndAllStuff();
    UnregisterObservers();
    // Observers are gone first, so a timeout racing with the end reaches nobody.
    HaltAndJoin();
    m_logger.LogInfo() << "CAuthenticationTimerSubject::EndAllStuff - successfully!";
}

// The list is copied under the mutex and walked without it, so an Update may register or
// unregister observers without deadlock; such a change does not alter the walk in progress. The
// copied shared_ptrs also keep the observers alive until the walk ends.
void CAuthenticationTimerSubject::NotifyEvent(EventType&& event) {
    std::forward_list<std::shared_ptr<IAuthenticationTimerObserver>> observers;
    {
        std::lock_guard<std::mutex> lock(m_observers_mutex);
        const auto registered = m_observers.find(event);
        if (registered != m_observers.end()) {
            observers = registered->second;
        }
    }
    for (const auto& observer : observers) {
        if (observer) {
            observer->Update(event);
        }
    }
}

void CAuthenticationTimerSubject::TimeoutEventCallback() {
    m_logger.LogInfo() << "CAuthenticationTimerSubject::TimeoutEventCallback() callback ...";
    NotifyEvent(EventType::E_AuthTimerEvent_Timeout);
}

std::thread CAuthenticationTimerSubject::HaltTimer() {
    m_timer->Stop();
    m_timer_running = false;
    // Moving the thread out leaves m_timer_thread not joinable while the state mutex is still
    // held, so no other operation can join the same thread.
    return std::move(m_timer_thread);
}

void CAuthenticationTimerSubject::HaltAndAnnounceStop(OperationScope& scope) {
    m_logger.LogInfo() << "CAuthenticationTimerSubject::Stop/Reset Timer() call";
    std::thread finished = HaltTimer();
    scope.Unlocked([&] {
        // With no timer started, or one already joined, the thread is not joinable and join()
        // would throw std::system_error. Joining before NotifyEvent means the halted timer can no
        // longer send Timeout once observers hear Stop.
        if (finished.joinable()) {
            finished.join();
        }
        NotifyEvent(EventType::E_AuthTimerEvent_Stop);
    });
}

// Like HaltAndAnnounceStop but silent: neither the destructor nor EndAllStuff sends a Stop event.
// It still waits its turn behind an operation running on another thread.
void CAuthenticationTimerSubject::HaltAndJoin() {
    OperationScope scope(*this);
    std::thread finished = HaltTimer();
    scope.Unlocked([&] {
        if (finished.joinable()) {
            finished.join();
        }
    });
}

}  // namespace pnc::pnc_service::pnc_auth_timer
