#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/faults/AcceptFaultPoint.h"

namespace zorn::detail {

// The listening socket of one HTTP server and the loop that accepts its
// connections, which never stops while the server runs: when the process or
// the system is short of descriptors or memory, an error line and a retry
// with a growing pause, then "accepting connections again" once one is taken;
// a connection lost before it was taken is passed over; a listening socket
// that can no longer be used is an error line, and the server listens anew
// on the same address and port; a connection that cannot be handed over (an
// exception of its handler) is an error line and closed, and the loop goes on.
// Every connection it hands over sends each write at once (TCP_NODELAY).
class HttpAcceptor {
public:
    // Takes the connection's socket as its own, unless it throws.
    using OnAccept = std::function<void(int socket)>;
    static constexpr std::chrono::milliseconds kFirstPause{100};
    static constexpr std::chrono::milliseconds kLongestPause{1600};

    // `name` names the server in log lines.
    explicit HttpAcceptor(std::string name);
    ~HttpAcceptor();
    HttpAcceptor(const HttpAcceptor&) = delete;
    HttpAcceptor& operator=(const HttpAcceptor&) = delete;

    // Listens at the address and port (0: a free one) and gives the port;
    // only SO_REUSEADDR, so that a restarted server gets its port back at
    // once while no other socket can bind it beside this one. Throws
    // std::runtime_error naming the address and the reason.
    int Bind(const std::string& address, int port);
    // Accepts on a thread of its own, handing each connection over.
    void Start(OnAccept onAccept);
    // Ends the loop and closes the listening socket.
    void Stop();

private:
    void Run();
    // Waits for a connection or the stop; false on the stop.
    bool AwaitConnection();
    // False when the loop is to end.
    bool AcceptNext();
    // Listens anew after the socket went bad, until it works or the stop.
    bool Rebind();
    // False when the stop came during the pause.
    bool Pause(std::chrono::milliseconds time);
    std::string Where() const;

    const std::string m_name;
    std::string m_address;
    int m_port = 0;
    int m_listener = -1;
    const int m_stopFd;
    OnAccept m_onAccept;
    // On the accepting thread only.
    pnc::platform::AcceptFaultPoint m_faults;
    std::chrono::milliseconds m_pause = kFirstPause;
    bool m_starved = false;
    std::thread m_thread;
};

}  // namespace zorn::detail
