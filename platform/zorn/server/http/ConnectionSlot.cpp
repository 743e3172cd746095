/*
 * Tracks whether a connection may lose its place to a newer one. Its own thread reports progress
 * through Prove and the scoped ClientWait and Idling marks, while another thread may call GiveUp.
 * One mutex guards state, socket and marks, so exactly one of Prove and GiveUp settles a pending
 * slot.
 */
#include "platform/zorn/server/http/ConnectionSlot.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace zorn::detail {
namespace {

thread_local ConnectionSlot* t_current = nullptr;

}  // namespace

ConnectionSlot::ConnectionSlot(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}

ConnectionSlot* ConnectionSlot::Current() { return t_current; }

ConnectionSlot::Scope::Scope(ConnectionSlot& slot) { t_current = &slot; }

// This leaves null rather than an earlier slot, so scopes must not be nested on one thread.
ConnectionSlot::Scope::~Scope() { t_current = nullptr; }

ConnectionSlot::ClientWait::ClientWait(ConnectionSlot& slot) : m_slot(slot) {
    bool yielding = false;
    {
        std::lock_guard<std::mutex> lock(m_slot.m_mutex);
        m_slot.m_awaitingClient = true;
        yielding = m_slot.Yielding();
    }
    // The callback runs after the lock is released: the mutex is not recursive, and a callback
    // that asks this slot for its state would otherwise deadlock.
    if (yielding) {
        m_slot.m_onChange();
    }
}

ConnectionSlot::ClientWait::~ClientWait() {
    std::lock_guard<std::mutex> lock(m_slot.m_mutex);
    m_slot.m_awaitingClient = false;
}

ConnectionSlot::Idling::Idling(ConnectionSlot& slot) : m_slot(slot) {
    {
        std::lock_guard<std::mutex> lock(m_slot.m_mutex);
        m_slot.m_idleSince = std::chrono::steady_clock::now();
    }
    m_slot.m_onChange();
}

ConnectionSlot::Idling::~Idling() {
    {
        std::lock_guard<std::mutex> lock(m_slot.m_mutex);
        m_slot.m_idleSince.reset();
    }
    m_slot.m_onChange();
}

void ConnectionSlot::Attach(int socket) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = socket;
}

void ConnectionSlot::Detach() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = -1;
}

bool ConnectionSlot::Prove() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A later request of a proven connection gets true without another onChange; a place given
        // away stays lost.
        if (m_state != State::kPending) {
            return m_state == State::kProven;
        }
        m_state = State::kProven;
    }
    m_onChange();
    return true;
}

bool ConnectionSlot::GiveUp() {
    // The lock is held through the shutdown, so Detach cannot come in between and the descriptor
    // cannot be closed and reused meanwhile.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bytes that came before the newer connection are judged first: a head
    // that came whole may prove the connection, and one of a next request
    // ends its idling.
    if (!Yielding() || !m_awaitingClient || Unread()) {
        return false;
    }
    m_state = State::kGivenUp;
    // Reads of the request end at once; the answer can still be written.
    ::shutdown(m_socket, SHUT_RD);
    return true;
}

bool ConnectionSlot::Pending() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state == State::kPending;
}

std::optional<std::chrono::steady_clock::time_point> ConnectionSlot::IdleSince() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A slot that was given up while idling still has m_idleSince set, so the state is checked as
    // well.
    return m_state == State::kProven ? m_idleSince : std::nullopt;
}

bool ConnectionSlot::GivenUp() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state == State::kGivenUp;
}

bool ConnectionSlot::Yielding() const {
    // A given-up slot matches neither case, so a second GiveUp returns false.
    return m_state == State::kPending || (m_state == State::kProven && m_idleSince);
}

bool ConnectionSlot::Unread() const {
    int waiting = 0;
    // A failed ioctl counts as no bytes waiting.
    return ::ioctl(m_socket, FIONREAD, &waiting) == 0 && waiting > 0;
}

}  // namespace zorn::detail
