#pragma once

#include <sys/types.h>

#include <functional>
#include <thread>

#include "platform/com/transport/Endpoint.h"
#include "platform/com/transport/Socket.h"

namespace rin::com::someip {

// Listens at one endpoint and hands every incoming connection to a callback,
// on its own thread. Destroying it stops accepting and removes the socket file.
class Acceptor {
public:
    using On_accept = std::function<void(Socket)>;

    // Throws std::runtime_error when the endpoint cannot be listened at.
    Acceptor(const Endpoint& endpoint, mode_t mode, On_accept onAccept);
    ~Acceptor();
    Acceptor(const Acceptor&) = delete;
    Acceptor& operator=(const Acceptor&) = delete;

private:
    void Run();

    Endpoint m_endpoint;
    Socket m_listener;
    On_accept m_onAccept;
    int m_wakeFd;
    std::thread m_thread;
};

}  // namespace rin::com::someip
