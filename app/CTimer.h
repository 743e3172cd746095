#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/OneShotTimer.h"

namespace pnc::pnc_common::pnc_timer {

// One wait, then the callback once. Start blocks its thread, so callers run it
// on a thread of their own, Arm() first, and join that thread after Stop.
// The callback must not call Stop on its own timer (it runs with the mutex held).
class CTimer {
public:
    CTimer() = default;
    // Stops a running Start and waits until it has returned.
    virtual ~CTimer() = default;

    // Makes the next Start honour every Stop from now on, even one that comes
    // before that Start has begun to wait.
    void Arm();
    void Start(const std::chrono::milliseconds& period, const std::function<void()>& callback);
    void Stop();

private:
    OneShotTimer<std::mutex, std::condition_variable> m_timer;
};

}  // namespace pnc::pnc_common::pnc_timer
