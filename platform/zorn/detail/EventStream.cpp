/*
 * Holds one server-sent event stream open on its own thread, where Run makes one attempt after
 * another. An attempt sends the GET, feeds the body to a parser, pays for bytes and events from
 * the read budget and hands each deserialized event to the listener. Start, Retry and Stop act on
 * that thread through flags guarded by m_mutex and signalled by m_changed. Attempts are numbered
 * by m_attempts, and m_decided names the latest whose outcome is known, which is what Start and
 * Retry wait for. The listener is called without the mutex.
 */
#include "platform/zorn/detail/EventStream.h"

#include <string>
#include <vector>

#include "platform/exec/ThreadName.h"
#include "platform/zorn/detail/EventStreamParser.h"
#include "platform/zorn/detail/HttpClient.h"
#include "platform/zorn/detail/LibraryLogger.h"
#include "platform/zorn/rest/serialize/JSONSerializer.h"

namespace zorn::detail {

using ara::rest::SubscriptionState;

namespace {

// How long Stop waits between attempts to break a blocked read.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

}  // namespace

EventStream::EventStream(std::shared_ptr<ara::rest::Client> client, std::string path,
                         std::weak_ptr<EventStreamListener> listener)
    : m_client(std::move(client)),
      m_path(std::move(path)),
      m_listener(std::move(listener)),
      m_budget(kUnitsPerSecond, kBurstUnits, ReadBudget::Clock::now()) {}

// The running thread owns a reference to the stream, so this may run on that very thread when it
// drops the last one; Stop handles that case.
EventStream::~EventStream() { Stop(); }

SubscriptionState EventStream::Start() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_running && !m_stopping) {
        m_running = true;
        // The captured pointer keeps the stream alive while Run uses it. shared_from_this needs
        // the stream to be owned by a shared_ptr already, or it throws.
        m_thread = std::thread([self = shared_from_this()] {
            pnc::platform::NameThisThread("pnc-zorn-events");
            self->Run();
        });
    }
    return WaitForOutcome(lock, 1);
}

SubscriptionState EventStream::Retry() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_running || m_state == SubscriptionState::kSubscribed) {
        return m_state;
    }
    // Set while an attempt is still running, the flag is not lost: Run's next pause then ends at
    // once.
    m_retryNow = true;
    m_changed.notify_all();
    // After three decided attempts this waits for the fourth, so the outcome of an earlier one
    // does not satisfy it.
    return WaitForOutcome(lock, m_attempts + 1);
}

// Also returns when the thread has ended, as no further attempt would be decided. After twice the
// request timeout it gives the state as it is, decided or not.
SubscriptionState EventStream::WaitForOutcome(std::unique_lock<std::mutex>& lock, unsigned attempt) {
    const auto bound = m_client->GetConfiguration().requestTimeout * 2;
    m_changed.wait_for(lock, bound, [&] { return m_decided >= attempt || !m_running; });
    return m_state;
}

void EventStream::Stop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Never set back, so a stopped stream cannot be started again.
    m_stopping = true;
    m_changed.notify_all();
    if (!m_thread.joinable()) {
        return;
    }
    // A thread cannot join itself. Detached, it goes on until Run sees m_stopping.
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
        return;
    }
    // A read blocked on the socket ends only when the socket is shut down.
    while (m_running) {
        // Repeated because the thread may be between attempts, with no active client, or not yet
        // in the read when the first call comes. The timed wait releases the mutex, which the
        // thread needs in order to finish.
        if (m_active != nullptr) {
            m_active->Stop();
        }
        m_changed.wait_for(lock, kStopPoll);
    }
    lock.unlock();
    m_thread.join();
}

SubscriptionState EventStream::GetState() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void EventStream::Run() {
    for (;;) {
        const Outcome outcome = GuardedAttempt();
        // A refusal or a stop ends the loop; a lost stream is tried again unless Stop came
        // meanwhile.
        bool ends = outcome != Outcome::kLost;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ends = ends || m_stopping;
        }
        // The state is set before the attempt counts as decided, so that Start
        // and Retry give the attempt's outcome.
        SetState(ends ? SubscriptionState::kCanceled : SubscriptionState::kInvalid);
        // Taken only now because SetState locks the same mutex, which is not recursive.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_decided = m_attempts;
        m_changed.notify_all();
        if (ends) {
            break;
        }
        m_changed.wait_for(lock, m_client->GetConfiguration().reconnectInterval,
                           [this] { return m_stopping || m_retryNow; });
        m_retryNow = false;
        if (m_stopping) {
            // SetState takes the mutex itself and would deadlock if it were still held here.
            lock.unlock();
            SetState(SubscriptionState::kCanceled);
            break;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared last, after the final state is set, so that whoever waits for the thread's end finds
    // kCanceled.
    m_running = false;
    m_changed.notify_all();
}

EventStream::Outcome EventStream::GuardedAttempt() {
    try {
        return Attempt();
    } catch (const std::exception& error) {
        // What a peer sends never ends the process: the stream is lost and
        // opened again.
        LibraryLogger().LogWarn() << "Event stream " << m_path << ": " << error.what();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_active = nullptr;
        return Outcome::kLost;
    }
}

EventStream::Outcome EventStream::Attempt() {
    HttpClient http(*m_client, HttpClient::Kind::kEventStream);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked under the same lock that publishes the client: a Stop either is seen here or
        // finds m_active to act on.
        if (m_stopping) {
            return Outcome::kStopped;
        }
        ++m_attempts;
        m_active = &http;
    }
    const auto status = http.Get(m_path, "text/event-stream");
    if (status == 200u) {
        SetState(SubscriptionState::kSubscribed);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted as decided now, not at the end of the attempt, because ReadBody goes on for
            // as long as the stream is open and Start would wait out its bound.
            m_decided = m_attempts;
            m_changed.notify_all();
        }
        // New for each attempt, so that half an event from a lost stream is not joined to the next
        // one's bytes.
        EventStreamParser parser(m_client->GetConfiguration().maxAnswerBytes);
        http.ReadBody([&](const char* data, std::size_t size) {
            std::vector<EventStreamParser::Event> events;
            try {
                events = parser.Feed(data, size);
            } catch (const std::length_error& error) {
                LibraryLogger().LogWarn() << "Event stream " << m_path << ": " << error.what();
                return false;
            }
            // Bytes are paid for even when they complete no event. A read of 4096 bytes with two
            // events costs 4096 + 2 * 1024 = 6144 units, about 23 ms of the budget's rate.
            if (!Spend(size)) {
                return false;
            }
            for (const auto& event : events) {
                if (!Spend(kEventUnits)) {
                    return false;
                }
                Dispatch(event.type, event.data);
            }
            return true;
        });
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_active = nullptr;
    if (m_stopping) {
        return Outcome::kStopped;
    }
    if (http.Breached()) {
        LibraryLogger().LogWarn() << "Event stream " << m_path << ": " << http.GetFailure();
    }
    // Only 4xx ends the stream for good: 404 gives kRefused, while 503 or no status at all gives
    // kLost and a new attempt.
    if (status && *status >= 400 && *status < 500) {
        LibraryLogger().LogWarn() << "Event stream " << m_client->GetEndpoint().ToString() << m_path
                                  << " refused: " << *status;
        return Outcome::kRefused;
    }
    return Outcome::kLost;
}

bool EventStream::Spend(std::size_t units) {
    const auto wait = m_budget.Spend(units, ReadBudget::Clock::now());
    if (wait > ReadBudget::Clock::duration::zero()) {
        if (const auto heldBack = m_pacedLines.Admit()) {
            LibraryLogger().LogWarn() << "Event stream " << m_path << ": more than " << kUnitsPerSecond << " bytes or "
                                      << kUnitsPerSecond / kEventUnits << " events a second; read more slowly"
                                      << ara::log::LogThrottle::HeldBackNote(*heldBack);
        }
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits on the condition rather than sleeping, so that Stop cuts the pause short. With nothing
    // owed it returns at once, but still gives false after a Stop.
    return !m_changed.wait_for(lock, wait, [this] { return m_stopping; });
}

void EventStream::SetState(SubscriptionState state) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Repeated failures reach the listener as one change. As the state begins as kInvalid, a
        // first attempt that fails reports nothing.
        if (m_state == state) {
            return;
        }
        m_state = state;
    }
    // Called outside the mutex, so that the listener may call back into the stream, even Stop.
    if (const auto listener = m_listener.lock()) {
        listener->OnStreamState(state);
    }
}

void EventStream::Dispatch(const std::string& type, const std::string& data) {
    std::shared_ptr<ara::rest::ogm::Object> object;
    try {
        // Data that cannot be deserialized costs just this event: the handler returns and the
        // stream reads on. Other exceptions are not caught here.
        object = ara::rest::serialize::JSONSerializer().Deserialize(data);
    } catch (const std::invalid_argument& error) {
        if (const auto heldBack = m_droppedEventLines.Admit()) {
            LibraryLogger().LogWarn() << "Event stream " << m_path << ": event " << type << " dropped: " << error.what()
                                      << ara::log::LogThrottle::HeldBackNote(*heldBack);
        }
        return;
    }
    // The lock keeps the listener alive during the call; once it is gone, events are dropped
    // silently.
    if (const auto listener = m_listener.lock()) {
        listener->OnStreamEvent(type, *object);
    }
}

}  // namespace zorn::detail
