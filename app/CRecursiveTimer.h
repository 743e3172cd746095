#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/OneShotTimer.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_timer {

// One wait, then the callback once, like CTimer, but under a recursive mutex:
// the callback may call Stop on this same timer.
class CRecursiveTimer {
public:
    CRecursiveTimer();
    // Stops a running Start and waits until it has returned.
    virtual ~CRecursiveTimer() = default;

    // Makes the next Start honour every Stop from now on, even one that comes
    // before that Start has begun to wait.
    void Arm();
    void Start(const std::chrono::milliseconds& period, const std::function<void()>& callback);
    void Stop();

private:
    pnc::pnc_common::OneShotTimer<std::recursive_mutex, std::condition_variable_any> m_timer;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_timer
