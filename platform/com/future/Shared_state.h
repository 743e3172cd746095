#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace nuva::com::detail {

// What a Promise and its Future share. Readiness is an atomic flag, so a
// future that is already satisfied is waited for and read without the mutex.
template <typename T>
class Shared_state {
public:
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    // Throws std::future_error(promise_already_satisfied) on a second value or exception.
    void SetValue(Stored value) {
        Complete([&] { m_value.emplace(std::move(value)); });
    }

    void SetException(std::exception_ptr error) {
        Complete([&] { m_error = std::move(error); });
    }

    bool IsReady() const { return m_ready.load(std::memory_order_acquire); }

    void Wait() const {
        if (IsReady()) {
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return IsReady(); });
    }

    template <typename Clock, typename Duration>
    bool WaitUntil(const std::chrono::time_point<Clock, Duration>& deadline) const {
        if (IsReady()) {
            return true;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_until(lock, deadline, [this] { return IsReady(); });
    }

    // Only once the state is ready, and only once: rethrows the stored exception or moves the value out.
    // The exception leaves the state with it, so only the taking thread ever holds it afterwards.
    Stored Take() {
        if (m_error) {
            std::exception_ptr error = std::move(m_error);
            std::rethrow_exception(error);
        }
        return std::move(*m_value);
    }

    // Runs `continuation` once the state is ready: at once, on this thread, when it already is,
    // otherwise on the thread that completes it.
    void OnReady(std::function<void()> continuation) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!IsReady()) {
                m_continuation = std::move(continuation);
                return;
            }
        }
        continuation();
    }

private:
    template <typename Store>
    void Complete(Store store) {
        std::function<void()> continuation;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (IsReady()) {
                throw std::future_error(std::future_errc::promise_already_satisfied);
            }
            store();
            m_ready.store(true, std::memory_order_release);
            continuation = std::move(m_continuation);
            m_changed.notify_all();
        }
        if (continuation) {
            continuation();
        }
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::atomic<bool> m_ready{false};
    std::optional<Stored> m_value;
    std::exception_ptr m_error;
    std::function<void()> m_continuation;
};

}  // namespace nuva::com::detail
