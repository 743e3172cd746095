#pragma once

#include <mutex>

namespace zorn::detail {

// The place of one open connection among a server's capped ones. Until a
// request of the connection passes the server's bar (its head came whole and,
// where required, presents the client secret) the place is pending: a newer
// connection may take it while every place is held, so that clients that
// connect and never prove themselves cannot keep out one that does. The
// connection then ends with a 503.
class ConnectionSlot {
public:
    ConnectionSlot() = default;
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;

    // The slot of the connection this thread serves; null on other threads.
    static ConnectionSlot* Current();
    // Makes this slot the current one of this thread while `scope` lives.
    class Scope {
    public:
        explicit Scope(ConnectionSlot& slot);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // The connection's socket while its thread serves it; detached before
    // it is closed, so that giving the place up never touches another.
    void Attach(int socket);
    void Detach();
    // Called by its own thread once a request passed the bar: false when the
    // place was already given to another connection.
    bool Prove();
    // Gives the place of a pending connection away and ends the reading of
    // its request; false when it has proven itself meanwhile.
    bool GiveUp();
    bool GivenUp() const;

private:
    enum class State { kPending, kProven, kGivenUp };

    mutable std::mutex m_mutex;
    State m_state = State::kPending;
    int m_socket = -1;
};

}  // namespace zorn::detail
