#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/transport/Message.h"
#include "platform/com/transport/Message_framer.h"
#include "platform/com/transport/Peer_limits.h"
#include "platform/com/transport/Socket.h"
#include "platform/log/LogThrottle.h"

namespace rin::com::someip {

// One stream connection with its own I/O thread. Send only queues the bytes,
// so a caller never waits for a slow or dead peer; a peer that lets its queue
// grow past the cap is disconnected, and so is one that begins a message and
// does not complete it within the read timeout, or (where the owner asks for
// it) one that has not completed its first message within the first-message
// timeout of connecting. Received messages and the end
// of the connection are reported on the I/O thread, one after the other.
// Faults of the peer are logged through a throttle, which the connections of
// one service share, so that a flood of bad input cannot flood the log.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    struct Callbacks {
        std::function<void(Connection&, Message&&)> onMessage;
        // Called once, last, whoever closed the connection.
        std::function<void(Connection&)> onClosed;
    };

    // Starts the I/O thread; throws std::system_error when it cannot (the socket is then closed). `name`
    // appears in log lines; without a throttle the connection has one of its own. Without a first-message
    // timeout the peer may stay silent for as long as it likes.
    static std::shared_ptr<Connection> Start(
        Socket socket, std::size_t maxPayloadSize, Callbacks callbacks, std::string name,
        std::chrono::milliseconds readTimeout = Peer_limits{}.readTimeout,
        std::shared_ptr<ara::log::LogThrottle> faults = nullptr,
        std::optional<std::chrono::milliseconds> firstMessageTimeout = std::nullopt);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Queues the message; false when the connection is closed or the peer has stopped reading
    // (the connection is then closed).
    bool Send(const Message& message);
    bool SendEncoded(std::vector<std::uint8_t> bytes);

    // Ends the connection; with `flush`, bytes already queued are written first, for a short while at
    // most. Waits for the I/O thread to finish unless called on it.
    void Close(bool flush);
    // Ends the connection as Close(false) does, unless the peer has completed a message by now; true when
    // it ended it.
    bool CloseIfSilent();

    bool IsOpen() const;
    // Whether the peer has not yet completed a message.
    bool IsSilent() const;
    std::chrono::steady_clock::time_point Started() const { return m_started; }
    const std::string& Name() const { return m_name; }

    // Logs a fault of the peer (a message it should not have sent) as a warning naming the connection,
    // through the throttle.
    void ReportPeerFault(const std::string& fault) const;

private:
    Connection(Socket socket, std::size_t maxPayloadSize, Callbacks callbacks, std::string name,
               std::chrono::milliseconds readTimeout, std::shared_ptr<ara::log::LogThrottle> faults,
               std::optional<std::chrono::milliseconds> firstMessageTimeout);
    // How long poll may wait before a deadline of the peer runs out (-1 without one); false, after logging,
    // when one has run out.
    bool DeadlineLeft(int& timeout) const;
    // With m_mutex held by `lock`: asks the I/O thread to end, and waits for it unless called on it.
    void End(std::unique_lock<std::mutex>& lock, bool flush);
    void Run();
    bool ReadAvailable();
    bool WriteQueued();
    void Wake();

    Socket m_socket;
    int m_wakeFd;
    Callbacks m_callbacks;
    std::string m_name;
    Message_framer m_framer;
    std::chrono::milliseconds m_readTimeout;
    std::shared_ptr<ara::log::LogThrottle> m_faults;
    std::chrono::steady_clock::time_point m_started;
    // When the bytes of the message not yet complete began to come; on the I/O thread only.
    std::optional<std::chrono::steady_clock::time_point> m_partialSince;
    // By when the peer must have completed its first message; on the I/O thread only.
    std::optional<std::chrono::steady_clock::time_point> m_firstMessageDue;
    const std::optional<std::chrono::milliseconds> m_firstMessageTimeout;
    std::size_t m_maxQueuedBytes;
    std::thread::id m_ioThread;

    mutable std::mutex m_mutex;
    std::condition_variable m_finishedChanged;
    std::deque<std::vector<std::uint8_t>> m_queue;
    std::size_t m_queuedBytes = 0;
    std::size_t m_frontWritten = 0;
    bool m_closeRequested = false;
    bool m_flushOnClose = false;
    bool m_finished = false;
    bool m_silent = true;
};

}  // namespace rin::com::someip
