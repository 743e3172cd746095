#pragma once

#include <functional>
#include <mutex>

namespace zorn::detail {

// The place of one open connection among a server's capped ones. Until a
// request of the connection passes the server's bar (its head came whole and,
// where required, presents the client secret) the place is pending: a newer
// connection may take it while every place is held, so that clients that
// connect and never prove themselves cannot keep out one that does. The
// connection then ends with a 503. Only a connection whose thread waits for
// its client, having read all that came, can lose its place: how soon the
// server reads a head that came whole never decides who is served.
class ConnectionSlot {
public:
    // `onChange` is called, without the slot's lock, as the pending
    // connection proves itself and each time its thread starts to wait for
    // its client: as what GiveUp would do may change.
    explicit ConnectionSlot(std::function<void()> onChange);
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
    // Marks the connection's thread as waiting for its client's bytes while
    // it lives.
    class ClientWait {
    public:
        explicit ClientWait(ConnectionSlot& slot);
        ~ClientWait();
        ClientWait(const ClientWait&) = delete;
        ClientWait& operator=(const ClientWait&) = delete;

    private:
        ConnectionSlot& m_slot;
    };

    // The connection's socket while its thread serves it; detached before
    // it is closed, so that giving the place up never touches another.
    void Attach(int socket);
    void Detach();
    // Called by its own thread once a request passed the bar: false when the
    // place was already given to another connection.
    bool Prove();
    // Gives the place of a pending connection away and ends the reading of
    // its request; false when it has proven itself meanwhile, or while its
    // thread has yet to start or to read what came.
    bool GiveUp();
    bool Pending() const;
    bool GivenUp() const;

private:
    enum class State { kPending, kProven, kGivenUp };

    // Whether the client's bytes wait in the socket. Called with the mutex held.
    bool Unread() const;

    const std::function<void()> m_onChange;
    mutable std::mutex m_mutex;
    State m_state = State::kPending;
    int m_socket = -1;
    bool m_awaitingClient = false;
};

}  // namespace zorn::detail
