#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log/LogThrottle.h"
#include "platform/zorn/client/budget/StreamAllowance.h"
#include "platform/zorn/client/events/EventStreamListener.h"
#include "platform/zorn/client/events/EventStreamParser.h"
#include "platform/zorn/client/rest/Client.h"
#include "platform/zorn/client/rest/SubscriptionState.h"

namespace zorn::detail {

class HttpClient;

// The client end of one server-sent event stream, kept open on a thread of
// its own. The state becomes kSubscribed once the stream has handed on its
// first event (the object's state, which a server sends first), so that a
// stream that fails as it opens is never taken for a followed one. A stream
// that cannot be opened or is lost is kInvalid and opened again after the
// reconnect interval; one that keeps failing as it opens waits twice as long
// each time, up to kLongestPause (or the interval when that is longer),
// until it stayed open that long, whatever its share owes. When the server
// refuses it for good (4xx: the object is gone or may not be read) or Stop
// is called it is kCanceled and the thread ends. The listener hears of every
// event and state change; of the events read together it hears one after
// another and then that they were all read, so that an object whose updates
// each show its whole state tells its subscriber once, of the newest, and
// never of one that a newer update already read replaced.
//
// However fast the server sends, a stream reads no more than its share of
// the client's ReadBudget (see StreamAllowance): every byte read counts,
// heads, chunk framing and comments alike, and each event handed on what
// handing it on cost. A server that sends more is not read slowly with its
// backlog kept: the stream is dropped, with what the server had sent, and
// opened again after the reconnect interval and once its share owes
// nothing, so that its first event brings the object's state as it is then;
// after kLongestPause at most, the rest of a larger debt carried. A
// connection that opened paid and left a larger debt, with a costly opening
// or update, is followed by one after the reconnect interval. The state
// stays kSubscribed meanwhile, also while an opening that began owing cannot
// be paid from the share; such openings back off as failing ones do, and in
// their pauses the stream reads the object's state by a plain request once a
// reconnect interval, paid from what its share grew back and bounded by
// kStateReadTime, and hands it on as a snapshot: no debt keeps the latest
// state back, and no plain read deepens it or holds the stream's thread
// longer than that.
class EventStream : public std::enable_shared_from_this<EventStream> {
public:
    // The longest pause between openings that fail: a peer that behaves
    // again is followed soon, and one that fails is not opened every second.
    static constexpr std::chrono::milliseconds kLongestPause{2000};
    // How long a plain read of the object's state may take at most, from
    // connecting to its answer's end, whatever the timeouts of the
    // configuration allow.
    static constexpr std::chrono::milliseconds kStateReadTime{2000};

    EventStream(std::shared_ptr<ara::rest::Client> client, std::string path,
                std::weak_ptr<EventStreamListener> listener);
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // Starts the thread and waits (at most twice the request timeout) until
    // the first attempt has opened the stream or failed; gives the state then.
    ara::rest::SubscriptionState Start();
    // Makes a stream that waits the reconnect interval try again now and
    // waits (bounded) for the outcome; a stream that backs off, or whose
    // share still owes, keeps its pause, and its state is given at once.
    ara::rest::SubscriptionState Retry();
    // Ends the stream; waits for the thread unless called on it.
    void Stop();
    ara::rest::SubscriptionState GetState() const;

private:
    // kDropped: the open stream read more than its share; kUnpaid: an
    // opening that began owing, of a stream subscribed before, went over
    // what its share could pay.
    enum class Outcome { kLost, kDropped, kUnpaid, kRefused, kStopped };
    class ActiveRequest;

    void Run();
    // An attempt whose exception loses the stream.
    Outcome GuardedAttempt();
    Outcome Attempt();
    // Takes a piece of the body; false to read no further.
    bool Take(EventStreamParser& parser, const char* data, std::size_t size);
    // The first event was handed on: the stream is open.
    void Opened();
    // How long the stream waits before it opens again after `outcome`.
    std::chrono::milliseconds Pause(Outcome outcome);
    // Waits `pause` after `outcome`; after kUnpaid it reads the object's
    // state afresh meanwhile, once a reconnect interval while its share grew
    // such a read back. False once the stream stops.
    bool AwaitReopening(Outcome outcome, std::chrono::milliseconds pause);
    // Reads the object's state by a plain request within kStateReadTime,
    // paid from what the share grew back, and hands it on as a snapshot.
    void ReadStateAfresh();
    // Hands an event on, and with `tellNow` tells that the events read were
    // all handed on; counts what that cost.
    void HandOn(const std::string& type, const std::string& data, bool tellNow);
    void TellEventsRead();
    void SetState(ara::rest::SubscriptionState state);
    void Dispatch(const std::string& type, const std::string& data);
    void LogFailure(const std::string& what);
    ara::rest::SubscriptionState WaitForOutcome(std::unique_lock<std::mutex>& lock, unsigned attempt);

    const std::shared_ptr<ara::rest::Client> m_client;
    const std::string m_path;
    const std::weak_ptr<EventStreamListener> m_listener;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    ara::rest::SubscriptionState m_state = ara::rest::SubscriptionState::kInvalid;
    bool m_stopping = false;
    bool m_retryNow = false;
    // Whether Retry may end the pause that runs.
    bool m_mayHurry = false;
    bool m_running = false;
    unsigned m_attempts = 0;
    unsigned m_decided = 0;
    HttpClient* m_active = nullptr;
    std::thread m_thread;
    // Used by the stream's thread alone.
    StreamAllowance m_allowance;
    // Attempts in a row that failed as they opened, or soon after.
    unsigned m_failures = 0;
    // Events handed on since the listener was told that the events read were.
    bool m_eventsUntold = false;
    std::chrono::steady_clock::time_point m_openedAt;
    ara::log::LogThrottle m_failureLines;
    ara::log::LogThrottle m_droppedEventLines;
};

}  // namespace zorn::detail
