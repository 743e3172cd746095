#include "platform/zorn/detail/ConnectionSlot.h"

#include <sys/socket.h>

namespace zorn::detail {
namespace {

thread_local ConnectionSlot* t_current = nullptr;

}  // namespace

ConnectionSlot* ConnectionSlot::Current() { return t_current; }

ConnectionSlot::Scope::Scope(ConnectionSlot& slot) { t_current = &slot; }

ConnectionSlot::Scope::~Scope() { t_current = nullptr; }

void ConnectionSlot::Attach(int socket) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = socket;
    if (m_state == State::kGivenUp) {
        ::shutdown(m_socket, SHUT_RD);
    }
}

void ConnectionSlot::Detach() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = -1;
}

bool ConnectionSlot::Prove() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == State::kPending) {
        m_state = State::kProven;
    }
    return m_state == State::kProven;
}

bool ConnectionSlot::GiveUp() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::kPending) {
        return false;
    }
    m_state = State::kGivenUp;
    // Reads of the request end at once; the answer can still be written.
    if (m_socket != -1) {
        ::shutdown(m_socket, SHUT_RD);
    }
    return true;
}

bool ConnectionSlot::GivenUp() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state == State::kGivenUp;
}

}  // namespace zorn::detail
