#include "platform/zorn/server/http/ConnectionThreads.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

#include "platform/exec/ThreadName.h"
#include "platform/zorn/common/detail/LibraryLogger.h"

namespace zorn::detail {
namespace {

thread_local bool t_refusing = false;

}  // namespace

ConnectionThreads::ConnectionThreads(std::size_t kept, std::size_t most) : m_kept(kept), m_most(most) {
    // A started thread is kept without an allocation that could fail.
    m_keptThreads.reserve(kept);
}

ConnectionThreads::~ConnectionThreads() { Shutdown(); }

bool ConnectionThreads::Refusing() { return t_refusing; }

bool ConnectionThreads::AwaitPlace(std::unique_lock<std::mutex>& lock) {
    bool placed = true;
    while (!m_stopping && m_open.size() - m_givenUp >= m_most) {
        // Raised before any place is looked at, so that a change this look
        // does not see is told (see PlacesChanged).
        m_awaitingPlace = true;
        if (std::none_of(m_open.begin(), m_open.end(),
                         [](const auto& slot) { return slot->Pending() || slot->IdleSince(); })) {
            placed = false;
            break;
        }
        // Connections given up end at once; the bound keeps their threads
        // from piling up should they not.
        if (m_givenUp < m_most && GiveUpOne()) {
            break;
        }
        m_placesChanged.wait(lock);
    }
    m_awaitingPlace = false;
    return placed && !m_stopping;
}

bool ConnectionThreads::GiveUpOne() {
    bool pending = false;
    ConnectionSlot* idlest = nullptr;
    std::optional<std::chrono::steady_clock::time_point> idlestSince;
    for (const auto& slot : m_open) {
        if (slot->Pending()) {
            pending = true;
            if (slot->GiveUp()) {
                ++m_givenUp;
                return true;
            }
        } else if (const auto since = slot->IdleSince(); since && (!idlestSince || *since < *idlestSince)) {
            idlest = slot.get();
            idlestSince = since;
        }
    }
    // A connection that proved itself gives its place up only when none is
    // left that has not: the longer it idled, the less its client needs it.
    if (pending || idlest == nullptr || !idlest->GiveUp()) {
        return false;
    }
    ++m_givenUp;
    return true;
}

void ConnectionThreads::PlacesChanged() {
    // A change is told only while the accepting thread waits for a place, so
    // that while places are free, serving a connection takes no server-wide
    // lock. None is lost: the place's thread made it under the place's mutex,
    // which AwaitPlace takes to look at the place only after raising the
    // flag. A change the look missed thus came after the raising, and this
    // load sees the flag up (or already lowered, the look over); and as the
    // accepting thread holds m_mutex from the raising until its wait releases
    // it, the notification cannot come before that wait.
    if (!m_awaitingPlace) {
        return;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_placesChanged.notify_all();
}

void ConnectionThreads::Release(const std::shared_ptr<ConnectionSlot>& slot) {
    if (slot->GivenUp()) {
        --m_givenUp;
    }
    m_open.erase(std::find(m_open.begin(), m_open.end(), slot));
    m_placesChanged.notify_all();
}

void ConnectionThreads::Enqueue(std::function<void()> connection) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (AwaitPlace(lock)) {
        // What a place needs is made before it is taken: a connection that
        // cannot be handed to a thread holds none (an allocation that fails
        // throws with nothing changed).
        Connection admitted{std::make_shared<ConnectionSlot>([this] { PlacesChanged(); }), std::move(connection)};
        std::list<std::shared_ptr<ConnectionSlot>> place{admitted.slot};
        if (m_idle > m_waiting.size()) {
            m_waiting.push_back(std::move(admitted));
            m_open.splice(m_open.end(), place);
            m_changed.notify_one();
            return;
        }
        m_open.splice(m_open.end(), place);
        // A thread is started without the lock, which the connections that
        // end need meanwhile: under a flood of connections, starting threads
        // would otherwise hold it nearly all the time. Only this (the
        // accepting) thread adds kept threads.
        const bool kept = m_keptThreads.size() < m_kept;
        m_extraThreads += kept ? 0 : 1;
        lock.unlock();
        try {
            std::thread thread([this, admitted, kept] { Work(admitted, kept); });
            lock.lock();
            if (kept) {
                m_keptThreads.push_back(std::move(thread));
            } else {
                thread.detach();
            }
            return;
        } catch (const std::exception& error) {
            // No thread, or no memory to start one: the connection is refused.
            lock.lock();
            m_extraThreads -= kept ? 0 : 1;
            Release(admitted.slot);
            connection = std::move(admitted.serve);
            LibraryLogger().LogError() << "No thread for a connection: " << error.what();
        }
    }
    lock.unlock();
    t_refusing = true;
    connection();
    t_refusing = false;
}

void ConnectionThreads::Work(Connection connection, bool kept) {
    pnc::platform::NameThisThread("pnc-http-conn");
    while (true) {
        {
            const ConnectionSlot::Scope current(*connection.slot);
            connection.serve();
        }
        connection.serve = nullptr;
        std::unique_lock<std::mutex> lock(m_mutex);
        Release(connection.slot);
        connection.slot.reset();
        if (!kept) {
            --m_extraThreads;
            m_changed.notify_all();
            return;
        }
        ++m_idle;
        m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        --m_idle;
        if (m_waiting.empty()) {
            return;
        }
        connection = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
}

void ConnectionThreads::Shutdown() {
    std::vector<std::thread> kept;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
        m_placesChanged.notify_all();
        m_changed.wait(lock, [this] { return m_extraThreads == 0; });
        kept.swap(m_keptThreads);
    }
    for (auto& thread : kept) {
        thread.join();
    }
}

}  // namespace zorn::detail
