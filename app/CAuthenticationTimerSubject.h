#pragma once

#include <chrono>
#include <condition_variable>
#include <forward_list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/CAuthenticationTimer.h"
#include "app/CPnCFacadeElement.h"
#include "app/IAuthenticationTimerObserver.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_auth_timer {

// The authentication timeout (element kind 1): started when the charging side
// asks for the root CA information, stopped when it has a challenge signed;
// its observers hear Start, Stop and Timeout, each for the events it chose.
//
// StartTimer and StopTimer may come from several threads at once: they run
// one after another. A call made from an observer's Update while one of them
// notifies runs inside it (a start during a start, or a stop during a stop,
// returns at once instead of recursing). No lock is held while the timer
// thread is joined or observers are notified.
class CAuthenticationTimerSubject : public pnc::CPnCFacadeElement {
public:
    using EventType = IAuthenticationTimerObserver::EAuthTimerEventType;
    static constexpr std::chrono::milliseconds kAuthenticationTimeout{300000};

    explicit CAuthenticationTimerSubject(std::chrono::milliseconds timeout = kAuthenticationTimeout);
    // Stops a running timer at once and joins its thread; no Timeout follows.
    ~CAuthenticationTimerSubject() override;

    // Observers registered later for an event are notified earlier; an
    // observer already registered for the event stays there once.
    void RegisterObserver(const EventType& event, std::shared_ptr<IAuthenticationTimerObserver> observer);
    bool ObserverIsRegisteredForTimerEvent(EventType event,
                                           std::shared_ptr<IAuthenticationTimerObserver> observer) const;
    void UnregisterObserver(const EventType& event, std::shared_ptr<IAuthenticationTimerObserver> observer);
    void UnregisterObserver(std::shared_ptr<IAuthenticationTimerObserver> observer);
    void UnregisterObservers();

    // Starts the timeout, sending Start; a timer still there (running or
    // expired) is stopped first, sending Stop.
    void StartTimer();
    // Stops the timer at once and sends Stop, also when no timer runs.
    void StopTimer();

    // Removes every observer and stops a running timer without any event.
    void EndAllStuff() override;

private:
    class OperationScope;

    void NotifyEvent(EventType&& event);
    void TimeoutEventCallback();
    // Wakes the timer and hands its thread over for joining; state mutex held.
    std::thread HaltTimer();
    // Halts the timer, then joins it and sends the stop event with the state mutex released.
    void HaltAndAnnounceStop(OperationScope& scope);
    void HaltAndJoin();

    std::unordered_map<EventType, std::forward_list<std::shared_ptr<IAuthenticationTimerObserver>>> m_observers;
    mutable std::mutex m_observers_mutex;
    std::unique_ptr<CAuthenticationTimer> m_timer;
    std::thread m_timer_thread;
    bool m_timer_running = false;
    bool m_start_in_progress = false;
    bool m_stop_in_progress = false;
    // Guards the flags, the timer thread and the running operation's thread.
    std::mutex m_state_mutex;
    std::condition_variable m_operation_done;
    std::thread::id m_operation_thread;
    const std::chrono::milliseconds m_timeout;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_auth_timer
