#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace zorn::detail {

// The place of one open connection among a server's capped ones. Until a
// request of the connection passes the server's bar (its head came whole and,
// where required, presents the client secret) the place is pending: a newer
// connection may take it while every place is held, so that clients that
// connect and never prove themselves cannot keep out one that does. The
// connection then ends with a 503. A connection that proved itself may lose
// its place only while it idles between requests (its last answer written,
// no byte of a next request come): it then ends without a word, as an idle
// connection may, so that clients that keep their connections open between
// requests cannot keep out new ones. Only a connection whose thread waits
// for its client, having read all that came, can lose its place: how soon
// the server reads a head that came whole never decides who is served.
class ConnectionSlot {
public:
    // `onChange` is called, without the slot's lock, as the pending
    // connection proves itself, as a connection starts and stops to idle,
    // and each time its thread starts to wait for its client while it is
    // pending or idles: as what GiveUp would do may change.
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
    // Marks the connection as idle between requests while it lives.
    class Idling {
    public:
        explicit Idling(ConnectionSlot& slot);
        ~Idling();
        Idling(const Idling&) = delete;
        Idling& operator=(const Idling&) = delete;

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
    // Gives the place of a pending or idle connection away and ends the
    // reading of its request; false when it has proven itself or begun a
    // request meanwhile, or while its thread has yet to start or to read what
    // came.
    bool GiveUp();
    bool Pending() const;
    // Since when a proven connection idles between requests; none while it
    // does not.
    std::optional<std::chrono::steady_clock::time_point> IdleSince() const;
    bool GivenUp() const;

private:
    enum class State { kPending, kProven, kGivenUp };

    // Whether the client's bytes wait in the socket. Called with the mutex held.
    bool Unread() const;
    // Whether the place may be given up once its thread waits. Called with
    // the mutex held.
    bool Yielding() const;

    const std::function<void()> m_onChange;
    mutable std::mutex m_mutex;
    State m_state = State::kPending;
    int m_socket = -1;
    bool m_awaitingClient = false;
    std::optional<std::chrono::steady_clock::time_point> m_idleSince;
};

}  // namespace zorn::detail
