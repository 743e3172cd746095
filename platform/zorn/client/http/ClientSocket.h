#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace zorn::detail {

// The client end of one TCP connection to a REST server, used on the calling
// thread: connecting and each wait for the socket bounded in time, writes that
// never raise a signal on a closed peer, and a stop from any other thread that
// ends every wait at once and every one after it.
class ClientSocket {
public:
    using Clock = std::chrono::steady_clock;

    struct Received {
        enum class Outcome { kBytes, kEnd, kTimeout, kFailed };
        Outcome outcome;
        std::size_t bytes;
    };

    ClientSocket() = default;
    // Takes an open, connected stream socket as its own.
    explicit ClientSocket(int socket);
    ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    // Connects to the first address of `host` that takes the connection
    // within `timeout` in all; false when none does or the socket was stopped.
    bool Connect(const std::string& host, int port, std::chrono::milliseconds timeout);
    // Writes all of `bytes`, waiting at most `timeout` each time the socket
    // takes no more; false when it could not.
    bool Send(const std::string& bytes, std::chrono::milliseconds timeout);
    // Waits until `until` for bytes and receives at most `size` of them.
    Received Receive(char* data, std::size_t size, Clock::time_point until);
    // Ends every wait, now and later; safe from any thread.
    void Stop();

private:
    // Polls for `events` until `until`; false on a timeout or an error.
    bool Await(short events, Clock::time_point until) const;
    bool ConnectTo(const void* address, unsigned length, int family, Clock::time_point until);

    // Guards the descriptor against a stop while it is opened or closed.
    std::mutex m_mutex;
    int m_socket = -1;
    bool m_stopped = false;
};

}  // namespace zorn::detail
