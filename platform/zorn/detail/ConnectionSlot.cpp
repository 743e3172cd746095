/*
 * Tracks whether one connection is pending, proven or given up, and lets a pending one be given up
 * while it waits for its client. A pending slot changes state once, through Prove or GiveUp, and
 * the mutex settles which comes first. Scope publishes the slot to its own thread through Current,
 * and ClientWait marks the stretch in which GiveUp may act.
 */
#include "platform/zorn/detail/ConnectionSlot.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace zorn::detail {
namespace {

thread_local ConnectionSlot* t_current = nullptr;

}  // namespace

ConnectionSlot::ConnectionSlot(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}

ConnectionSlot* ConnectionSlot::Current() { return t_current; }

ConnectionSlot::Scope::Scope(ConnectionSlot& slot) { t_current = &slot; }

// Clears the pointer rather than restoring an earlier one, so scopes on one thread must not nest.
ConnectionSlot::Scope::~Scope() { t_current = nullptr; }

ConnectionSlot::ClientWait::ClientWait(ConnectionSlot& slot) : m_slot(slot) {
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(m_slot.m_mutex);
        m_slot.m_awaitingClient = true;
        pending = m_slot.m_state == State::kPending;
    }
    // Called after the lock is released, so that the callback can use the slot, for instance
    // GiveUp or Pending, without deadlocking on m_mutex.
    if (pending) {
        m_slot.m_onChange();
    }
}

ConnectionSlot::ClientWait::~ClientWait() {
    std::lock_guard<std::mutex> lock(m_slot.m_mutex);
    m_slot.m_awaitingClient = false;
}

void ConnectionSlot::Attach(int socket) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = socket;
}

void ConnectionSlot::Detach() {
    // Under the lock, so that GiveUp cannot shut down the descriptor once Detach has returned and
    // its number may be reused.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = -1;
}

bool ConnectionSlot::Prove() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state != State::kPending) {
            return m_state == State::kProven;
        }
        m_state = State::kProven;
    }
    m_onChange();
    return true;
}

bool ConnectionSlot::GiveUp() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bytes that came before the newer connection are judged first: a head
    // that came whole may prove the connection.
    if (m_state != State::kPending || !m_awaitingClient || Unread()) {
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

bool ConnectionSlot::GivenUp() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state == State::kGivenUp;
}

// Takes no lock: GiveUp calls it with m_mutex held, and locking again would deadlock. A failed
// ioctl, as on the -1 left by Detach, counts as nothing unread.
bool ConnectionSlot::Unread() const {
    int waiting = 0;
    return ::ioctl(m_socket, FIONREAD, &waiting) == 0 && waiting > 0;
}

}  // namespace zorn::detail
