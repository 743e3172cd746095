#include "platform/zorn/client/events/EventStream.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/exec/ThreadCpuClock.h"
#include "platform/exec/ThreadName.h"
#include "platform/zorn/client/http/HttpClient.h"
#include "platform/zorn/common/detail/LibraryLogger.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"

namespace zorn::detail {

using ara::rest::SubscriptionState;

namespace {

// How long Stop waits between attempts to break a blocked read.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

}  // namespace

// Makes a request of the stream (an attempt, or a plain read of the state)
// the one that Stop ends, for as long as the request lives: it is declared
// after the request, so that Stop never reaches one that is gone, however the
// request ends.
class EventStream::ActiveRequest {
public:
    ActiveRequest(EventStream& stream, HttpClient& http) : m_stream(stream) {
        std::lock_guard<std::mutex> lock(m_stream.m_mutex);
        if (!m_stream.m_stopping) {
            m_stream.m_active = &http;
        }
    }
    ~ActiveRequest() {
        std::lock_guard<std::mutex> lock(m_stream.m_mutex);
        m_stream.m_active = nullptr;
    }
    ActiveRequest(const ActiveRequest&) = delete;
    ActiveRequest& operator=(const ActiveRequest&) = delete;

    // False when Stop came first.
    bool Started() const {
        std::lock_guard<std::mutex> lock(m_stream.m_mutex);
        return m_stream.m_active != nullptr;
    }

private:
    EventStream& m_stream;
};

EventStream::EventStream(std::shared_ptr<ara::rest::Client> client, std::string path,
                         std::weak_ptr<EventStreamListener> listener)
    : m_client(std::move(client)),
      m_path(std::move(path)),
      m_listener(std::move(listener)),
      m_allowance(m_client->GetReadBudget(),
                  m_client->GetConfiguration().maxHeaderBytes + m_client->GetConfiguration().maxAnswerBytes) {}

EventStream::~EventStream() { Stop(); }

SubscriptionState EventStream::Start() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_running && !m_stopping) {
        m_running = true;
        m_thread = std::thread([self = shared_from_this()] {
            pnc::platform::NameThisThread("pnc-zorn-events");
            self->Run();
        });
    }
    return WaitForOutcome(lock, 1);
}

SubscriptionState EventStream::Retry() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_running || m_state == SubscriptionState::kSubscribed || !m_mayHurry) {
        return m_state;
    }
    m_retryNow = true;
    m_changed.notify_all();
    return WaitForOutcome(lock, m_attempts + 1);
}

SubscriptionState EventStream::WaitForOutcome(std::unique_lock<std::mutex>& lock, unsigned attempt) {
    const auto bound = m_client->GetConfiguration().requestTimeout * 2;
    m_changed.wait_for(lock, bound, [&] { return m_decided >= attempt || !m_running; });
    return m_state;
}

void EventStream::Stop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_changed.notify_all();
    if (!m_thread.joinable()) {
        return;
    }
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
        return;
    }
    // A read blocked on the socket ends only when the socket is shut down.
    while (m_running) {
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
        bool ends = outcome == Outcome::kRefused || outcome == Outcome::kStopped;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ends = ends || m_stopping;
        }
        // The state is set before the attempt counts as decided, so that Start
        // and Retry give the attempt's outcome.
        if (ends) {
            SetState(SubscriptionState::kCanceled);
        } else if (outcome == Outcome::kLost) {
            SetState(SubscriptionState::kInvalid);
        }
        const auto pause = ends ? std::chrono::milliseconds::zero() : Pause(outcome);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_decided = m_attempts;
            m_changed.notify_all();
        }
        if (ends || !AwaitReopening(outcome, pause)) {
            break;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_changed.notify_all();
}

bool EventStream::AwaitReopening(Outcome outcome, std::chrono::milliseconds pause) {
    const auto until = std::chrono::steady_clock::now() + pause;
    // Reading the state afresh, at most once a reconnect interval, never
    // deepens what the share owes.
    const bool readsAfresh = outcome == Outcome::kUnpaid;
    if (readsAfresh) {
        m_allowance.ReadStateFromGrowth();
    }
    auto nextRead = std::chrono::steady_clock::now();
    for (;;) {
        const auto grown = std::chrono::steady_clock::now() + m_allowance.GrowsAStateReadIn();
        const auto readAt = readsAfresh ? std::min(until, std::max(nextRead, grown)) : until;
        bool hurried = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_mayHurry = m_failures <= 1;
            m_changed.wait_until(lock, readAt, [this] { return m_stopping || m_retryNow; });
            hurried = m_retryNow;
            m_retryNow = false;
            m_mayHurry = false;
            if (m_stopping) {
                lock.unlock();
                SetState(SubscriptionState::kCanceled);
                return false;
            }
        }
        if (hurried) {
            return true;
        }
        if (readsAfresh && std::chrono::steady_clock::now() >= nextRead && m_allowance.CoversAStateRead()) {
            nextRead = std::chrono::steady_clock::now() + m_client->GetConfiguration().reconnectInterval;
            ReadStateAfresh();
        }
        if (std::chrono::steady_clock::now() >= until) {
            return true;
        }
    }
}

void EventStream::ReadStateAfresh() {
    m_allowance.ReadingState();
    HttpClient http(*m_client, HttpClient::Kind::kAnswer, &m_allowance, kStateReadTime);
    const ActiveRequest active(*this, http);
    if (!active.Started()) {
        return;
    }
    std::string state;
    const auto status = http.Get(m_path, "application/json");
    const bool whole = status == 200u && http.ReadBody([&](const char* data, std::size_t size) {
        state.append(data, size);
        return true;
    });
    if (!whole) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) {
                return;
            }
        }
        LogFailure("state not read afresh: " +
                   (status && *status != 200u ? "answered " + std::to_string(*status) : http.GetFailure()));
        return;
    }
    // The state counts as the first event of a stream that opens.
    HandOn("snapshot", state, true);
}

std::chrono::milliseconds EventStream::Pause(Outcome outcome) {
    const auto interval = m_client->GetConfiguration().reconnectInterval;
    const auto longest = std::max(interval, kLongestPause);
    const bool keptOpen = m_allowance.IsOpen() && std::chrono::steady_clock::now() - m_openedAt >= longest;
    if (outcome == Outcome::kDropped || keptOpen) {
        m_failures = 0;
    }
    std::chrono::milliseconds pause = interval;
    if (outcome != Outcome::kDropped) {
        ++m_failures;
        for (unsigned failure = 1; failure < m_failures && pause < longest; ++failure) {
            pause = std::min(pause * 2, longest);
        }
    }
    if (outcome == Outcome::kDropped) {
        // The share repays what it owes first, so that streams that all flood
        // open no more often than their shares pay, for the longest pause at
        // most: the rest of a larger debt is carried, and keeps no peer that
        // behaves again from being followed. A connection that opened paid
        // and left a debt larger than that, with a costly opening or update,
        // is followed by one after the reconnect interval.
        const auto repaid = std::chrono::ceil<std::chrono::milliseconds>(m_allowance.UntilRepaid());
        if (repaid <= longest || m_allowance.OpenedOwing()) {
            pause = std::clamp(repaid, pause, longest);
        }
        if (const auto heldBack = m_client->GetReadBudget()->OverShareLines().Admit()) {
            LibraryLogger().LogWarn() << "Event stream " << m_client->GetEndpoint().ToString() << m_path
                                      << ": sent more than its share of " << m_allowance.UnitsPerSecond()
                                      << " bytes a second; dropped, its state read afresh in " << pause.count()
                                      << " ms" << ara::log::LogThrottle::HeldBackNote(*heldBack);
        }
    }
    return pause;
}

EventStream::Outcome EventStream::GuardedAttempt() {
    try {
        return Attempt();
    } catch (const std::exception& error) {
        // What a peer sends never ends the process: the stream is lost and
        // opened again.
        LogFailure(error.what());
        return Outcome::kLost;
    }
}

EventStream::Outcome EventStream::Attempt() {
    m_allowance.Opening();
    HttpClient http(*m_client, HttpClient::Kind::kEventStream, &m_allowance);
    const ActiveRequest active(*this, http);
    if (!active.Started()) {
        return Outcome::kStopped;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_attempts;
    }
    const auto connecting = pnc::platform::ThreadCpuClock::now();
    const auto status = http.Get(m_path, "text/event-stream");
    m_allowance.Connected(pnc::platform::ThreadCpuClock::now() - connecting);
    if (status == 200u) {
        EventStreamParser parser(m_client->GetConfiguration().maxAnswerBytes);
        http.ReadBody([&](const char* data, std::size_t size) { return Take(parser, data, size); });
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            return Outcome::kStopped;
        }
    }
    if (m_allowance.IsOver() && m_allowance.IsOpen()) {
        return Outcome::kDropped;
    }
    if (m_allowance.IsOver() && m_allowance.OpenedOwing() && GetState() == SubscriptionState::kSubscribed) {
        return Outcome::kUnpaid;
    }
    // A cap or deadline the answer broke is what stopped the reading, even
    // where the cost of reading up to it then put the share over.
    if (http.Breached()) {
        LogFailure(http.GetFailure());
    } else if (m_allowance.IsOver()) {
        LogFailure("no first event within " + std::to_string(m_client->GetConfiguration().maxHeaderBytes +
                                                              m_client->GetConfiguration().maxAnswerBytes) +
                   " bytes");
    }
    if (status && *status >= 400 && *status < 500) {
        LibraryLogger().LogWarn() << "Event stream " << m_client->GetEndpoint().ToString() << m_path
                                  << " refused: " << *status;
        return Outcome::kRefused;
    }
    return Outcome::kLost;
}

bool EventStream::Take(EventStreamParser& parser, const char* data, std::size_t size) {
    bool more = false;
    try {
        more = parser.Feed(data, size, [this](EventStreamParser::Event&& event) {
            const bool first = !m_allowance.IsOpen();
            if (!m_allowance.MayTakeEvent()) {
                return false;
            }
            // The first event is told of alone, before the stream counts as
            // open; the rest once the piece's events have all come.
            HandOn(event.type, event.data, first);
            if (first) {
                Opened();
            }
            // A callback may have ended the stream from the stream's own
            // thread, where its owner went: nothing is followed further.
            std::lock_guard<std::mutex> lock(m_mutex);
            return !m_stopping;
        });
    } catch (const std::length_error& error) {
        LogFailure(error.what());
    }
    if (m_eventsUntold) {
        const auto began = pnc::platform::ThreadCpuClock::now();
        TellEventsRead();
        m_allowance.TookEvent(pnc::platform::ThreadCpuClock::now() - began);
    }
    return more;
}

void EventStream::Opened() {
    m_openedAt = std::chrono::steady_clock::now();
    SetState(SubscriptionState::kSubscribed);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_decided = m_attempts;
    m_changed.notify_all();
}

void EventStream::SetState(SubscriptionState state) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == state) {
            return;
        }
        m_state = state;
    }
    if (const auto listener = m_listener.lock()) {
        listener->OnStreamState(state);
    }
}

void EventStream::LogFailure(const std::string& what) {
    if (const auto heldBack = m_failureLines.Admit()) {
        LibraryLogger().LogWarn() << "Event stream " << m_path << ": " << what
                                  << ara::log::LogThrottle::HeldBackNote(*heldBack);
    }
}

void EventStream::HandOn(const std::string& type, const std::string& data, bool tellNow) {
    const auto began = pnc::platform::ThreadCpuClock::now();
    Dispatch(type, data);
    m_eventsUntold = true;
    if (tellNow) {
        TellEventsRead();
    }
    m_allowance.TookEvent(pnc::platform::ThreadCpuClock::now() - began);
}

void EventStream::TellEventsRead() {
    m_eventsUntold = false;
    if (const auto listener = m_listener.lock()) {
        listener->OnStreamEventsRead();
    }
}

void EventStream::Dispatch(const std::string& type, const std::string& data) {
    std::shared_ptr<ara::rest::ogm::Object> object;
    try {
        object = ara::rest::serialize::JSONSerializer().Deserialize(data);
    } catch (const std::invalid_argument& error) {
        if (const auto heldBack = m_droppedEventLines.Admit()) {
            LibraryLogger().LogWarn() << "Event stream " << m_path << ": event " << type << " dropped: " << error.what()
                                      << ara::log::LogThrottle::HeldBackNote(*heldBack);
        }
        return;
    }
    if (const auto listener = m_listener.lock()) {
        listener->OnStreamEvent(type, *object);
    }
}

}  // namespace zorn::detail
