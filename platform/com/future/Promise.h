#pragma once

#include <exception>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/com/future/Future.h"
#include "platform/com/future/Shared_state.h"

namespace nuva::com {

// The producing side of a Future (also `void`). A promise dropped without a
// value or exception leaves std::future_error(broken_promise) in its future,
// so nobody waits for it forever.
template <typename T>
class Promise {
public:
    Promise() : m_state(std::make_shared<detail::Shared_state<T>>()) {}

    ~Promise() { Abandon(); }

    Promise(Promise&& other) noexcept
        : m_state(std::move(other.m_state)), m_futureRetrieved(other.m_futureRetrieved) {}

    Promise& operator=(Promise&& other) noexcept {
        if (this != &other) {
            Abandon();
            m_state = std::move(other.m_state);
            m_futureRetrieved = other.m_futureRetrieved;
        }
        return *this;
    }

    // A copy would let two owners complete the one state.
    Promise(const Promise&) = delete;
    Promise& operator=(const Promise&) = delete;

    // Throws std::future_error(future_already_retrieved) the second time.
    Future<T> get_future() {
        if (m_futureRetrieved) {
            throw std::future_error(std::future_errc::future_already_retrieved);
        }
        m_futureRetrieved = true;
        return Future<T>(State());
    }

    // set_value() for Promise<void>, set_value(value) otherwise. Throws
    // std::future_error(promise_already_satisfied) when the state is already complete.
    template <typename... Args>
    void set_value(Args&&... args) {
        if constexpr (std::is_void_v<T>) {
            static_assert(sizeof...(Args) == 0, "Promise<void>::set_value takes no argument");
            State()->SetValue(true);
        } else {
            State()->SetValue(T(std::forward<Args>(args)...));
        }
    }

    void set_exception(std::exception_ptr error) { State()->SetException(std::move(error)); }

private:
    const std::shared_ptr<detail::Shared_state<T>>& State() const {
        if (!m_state) {
            throw std::future_error(std::future_errc::no_state);
        }
        return m_state;
    }

    void Abandon() noexcept {
        if (m_state && m_futureRetrieved && !m_state->IsReady()) {
            try {
                m_state->SetException(std::make_exception_ptr(std::future_error(std::future_errc::broken_promise)));
            } catch (...) {
                // Completed by another owner in the meantime: nothing to report.
            }
        }
        m_state.reset();
    }

    std::shared_ptr<detail::Shared_state<T>> m_state;
    bool m_futureRetrieved = false;
};

}  // namespace nuva::com
