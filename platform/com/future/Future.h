#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/com/future/Shared_state.h"

namespace nuva::com {

template <typename T>
class Promise;

// The result of an asynchronous operation of the middleware (also `void`).
// Unlike std::future, dropping an unfinished Future never blocks.
template <typename T>
class Future {
public:
    Future() = default;
    Future(Future&&) noexcept = default;
    Future& operator=(Future&&) noexcept = default;
    // A copy would let two owners take the one value.
    Future(const Future&) = delete;
    Future& operator=(const Future&) = delete;

    bool valid() const noexcept { return m_state != nullptr; }

    // False also for a future without state.
    bool is_ready() const { return m_state != nullptr && m_state->IsReady(); }

    // Throws std::future_error(no_state) without state.
    void wait() const {
        State().Wait();
    }

    template <typename Rep, typename Period>
    std::future_status wait_for(const std::chrono::duration<Rep, Period>& timeout) const {
        return wait_until(std::chrono::steady_clock::now() + timeout);
    }

    template <typename Clock, typename Duration>
    std::future_status wait_until(const std::chrono::time_point<Clock, Duration>& deadline) const {
        return State().WaitUntil(deadline) ? std::future_status::ready : std::future_status::timeout;
    }

    // Waits, then returns the value or rethrows the stored exception; the future has no state afterwards.
    T get() {
        auto state = TakeState();
        state->Wait();
        if constexpr (std::is_void_v<T>) {
            state->Take();
        } else {
            return state->Take();
        }
    }

    // Hands this future to `continuation` once it is ready: at once, on this thread, when it already
    // is, otherwise on the thread that satisfies the promise. The future has no state afterwards.
    void then(std::function<void(Future<T>)> continuation) {
        auto state = TakeState();
        auto keep = state;
        state->OnReady([keep, continuation = std::move(continuation)]() mutable {
            continuation(Future<T>(std::move(keep)));
        });
    }

private:
    friend class Promise<T>;

    explicit Future(std::shared_ptr<detail::Shared_state<T>> state) : m_state(std::move(state)) {}

    detail::Shared_state<T>& State() const {
        if (!m_state) {
            throw std::future_error(std::future_errc::no_state);
        }
        return *m_state;
    }

    std::shared_ptr<detail::Shared_state<T>> TakeState() {
        State();
        return std::move(m_state);
    }

    std::shared_ptr<detail::Shared_state<T>> m_state;
};

}  // namespace nuva::com
