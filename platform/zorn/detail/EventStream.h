#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log/LogThrottle.h"
#include "platform/zorn/detail/EventStreamListener.h"
#include "platform/zorn/detail/ReadBudget.h"
#include "platform/zorn/rest/Client.h"
#include "platform/zorn/rest/SubscriptionState.h"

namespace zorn::detail {

class HttpClient;

// The client end of one server-sent event stream, kept open on a thread of
// its own. While the stream is open the state is kSubscribed; when it cannot
// be opened or is lost the state is kInvalid and the stream is opened again
// after the reconnect interval; when the server refuses it for good (4xx:
// the object is gone or may not be read) or Stop is called it is kCanceled
// and the thread ends. The listener hears of every event and state change.
//
// However fast the server sends, a stream's reading costs the client no more
// than a budget: each byte read counts one unit and each event handed on
// kEventUnits more, kUnitsPerSecond of them a second after a burst of
// kBurstUnits, and while the stream spent more it waits before it reads on.
// Comments and blank lines cost their bytes alone. A server's heartbeats and
// events take a small part of it.
class EventStream : public std::enable_shared_from_this<EventStream> {
public:
    static constexpr std::size_t kUnitsPerSecond = 256 * 1024;
    static constexpr std::size_t kBurstUnits = 1024 * 1024;
    static constexpr std::size_t kEventUnits = 1024;

    EventStream(std::shared_ptr<ara::rest::Client> client, std::string path,
                std::weak_ptr<EventStreamListener> listener);
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // Starts the thread and waits (at most the request timeout) until the
    // first attempt has opened the stream or failed; gives the state then.
    ara::rest::SubscriptionState Start();
    // Makes a waiting stream try again now and waits (bounded) for the outcome.
    ara::rest::SubscriptionState Retry();
    // Ends the stream; waits for the thread unless called on it.
    void Stop();
    ara::rest::SubscriptionState GetState() const;

private:
    enum class Outcome { kLost, kRefused, kStopped };

    void Run();
    // An attempt whose exception loses the stream.
    Outcome GuardedAttempt();
    Outcome Attempt();
    void SetState(ara::rest::SubscriptionState state);
    void Dispatch(const std::string& type, const std::string& data);
    // Spends `units` of the budget and waits while the stream owes; false
    // once Stop was called.
    bool Spend(std::size_t units);
    ara::rest::SubscriptionState WaitForOutcome(std::unique_lock<std::mutex>& lock, unsigned attempt);

    const std::shared_ptr<ara::rest::Client> m_client;
    const std::string m_path;
    const std::weak_ptr<EventStreamListener> m_listener;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    ara::rest::SubscriptionState m_state = ara::rest::SubscriptionState::kInvalid;
    bool m_stopping = false;
    bool m_retryNow = false;
    bool m_running = false;
    unsigned m_attempts = 0;
    unsigned m_decided = 0;
    HttpClient* m_active = nullptr;
    std::thread m_thread;
    // Used by the stream's thread alone; kept across the attempts, so that a
    // server gains nothing by making the client open the stream again.
    ReadBudget m_budget;
    ara::log::LogThrottle m_pacedLines;
    ara::log::LogThrottle m_droppedEventLines;
};

}  // namespace zorn::detail
