#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/com/transport/Endpoint.h"
#include "platform/com/transport/Socket.h"
#include "platform/log/LogThrottle.h"

namespace rin::com::someip {

// Listens at one endpoint and hands every incoming connection to a callback,
// on its own thread. Destroying it stops accepting and removes the socket file.
//
// A callback that throws (no thread for the connection, no memory) refuses
// that connection only: it is closed and the acceptor goes on. When the
// process has no descriptor left, accepting pauses for `backoff` at a time
// instead of spinning on the waiting connection; each such episode is logged
// once.
class Acceptor {
public:
    using On_accept = std::function<void(Socket)>;
    static constexpr std::chrono::milliseconds kDefaultBackoff{100};

    // Throws std::runtime_error when the endpoint cannot be listened at.
    Acceptor(const Endpoint& endpoint, mode_t mode, On_accept onAccept,
             std::chrono::milliseconds backoff = kDefaultBackoff);
    ~Acceptor();
    Acceptor(const Acceptor&) = delete;
    Acceptor& operator=(const Acceptor&) = delete;

private:
    void Run();
    // False when the acceptor is to end.
    bool Pause(std::chrono::milliseconds time);
    // Accepts the next connection; false when accepting must pause.
    bool AcceptNext();

    Endpoint m_endpoint;
    Socket m_listener;
    On_accept m_onAccept;
    std::chrono::milliseconds m_backoff;
    int m_wakeFd;
    // On the acceptor's thread only.
    bool m_starved = false;
    ara::log::LogThrottle m_refusals;
    std::thread m_thread;
};

}  // namespace rin::com::someip
