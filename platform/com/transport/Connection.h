#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/transport/Message.h"
#include "platform/com/transport/Message_framer.h"
#include "platform/com/transport/Socket.h"

namespace rin::com::someip {

// One stream connection with its own I/O thread. Send only queues the bytes,
// so a caller never waits for a slow or dead peer; a peer that lets its queue
// grow past the cap is disconnected. Received messages and the end of the
// connection are reported on the I/O thread, one after the other.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    struct Callbacks {
        std::function<void(Connection&, Message&&)> onMessage;
        // Called once, last, whoever closed the connection.
        std::function<void(Connection&)> onClosed;
    };

    // Starts the I/O thread. `name` appears in log lines.
    static std::shared_ptr<Connection> Start(Socket socket, std::size_t maxPayloadSize, Callbacks callbacks,
                                             std::string name);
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

    bool IsOpen() const;
    const std::string& Name() const { return m_name; }

private:
    Connection(Socket socket, std::size_t maxPayloadSize, Callbacks callbacks, std::string name);
    void Run();
    bool ReadAvailable();
    bool WriteQueued();
    void Wake();

    Socket m_socket;
    int m_wakeFd;
    Callbacks m_callbacks;
    std::string m_name;
    Message_framer m_framer;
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
};

}  // namespace rin::com::someip
