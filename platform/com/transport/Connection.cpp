/*
 * Carries framed messages over one socket, with a detached I/O thread that does the reading and
 * writing. Senders on other threads append encoded bytes to a queue under m_mutex and wake the I/O
 * thread through an eventfd; received bytes go through the framer and reach onMessage on the I/O
 * thread. Closing is a request: End sets m_closeRequested, Run leaves its loop, shuts the socket
 * down, reports onClosed and sets m_finished last, which is what callers of Close wait for. The
 * deadline fields are used on the I/O thread without the lock, while the queue and the closing
 * state need it.
 */
#include "platform/com/transport/Connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/com/Com_log.h"
#include "platform/exec/ThreadName.h"

namespace rin::com::someip {
namespace {

// How long a closing connection keeps trying to write what is queued.
constexpr std::chrono::milliseconds kFlushTime{500};
// Queued bytes a peer may leave unread, in messages of the largest size.
constexpr std::size_t kQueuedMessagesCap = 4;
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

// Returns with the I/O thread already started, so callbacks may run before the caller has stored
// the returned pointer. If the thread cannot be created, std::thread throws and the connection is
// destroyed with its only owner.
std::shared_ptr<Connection> Connection::Start(Socket socket, std::size_t maxPayloadSize, Callbacks callbacks,
                                              std::string name, std::chrono::milliseconds readTimeout,
                                              std::shared_ptr<ara::log::LogThrottle> faults,
                                              std::optional<std::chrono::milliseconds> firstMessageTimeout) {
    std::shared_ptr<Connection> connection(new Connection(std::move(socket), maxPayloadSize, std::move(callbacks),
                                                          std::move(name), readTimeout, std::move(faults),
                                                          firstMessageTimeout));
    // The thread keeps the connection alive until it has finished, so it never runs on a destroyed object;
    // owners wait for it through Close instead of joining.
    std::thread([connection] {
        pnc::platform::NameThisThread("pnc-someip-io");
        connection->Run();
    }).detach();
    return connection;
}

// Without a shared throttle the connection gets its own, so m_faults can be dereferenced
// everywhere. The queue cap counts headers too: a payload limit of 1000 allows 4 * (1000 +
// Message::kHeaderSize) queued bytes.
Connection::Connection(Socket socket, std::size_t maxPayloadSize, Callbacks callbacks, std::string name,
                       std::chrono::milliseconds readTimeout, std::shared_ptr<ara::log::LogThrottle> faults,
                       std::optional<std::chrono::milliseconds> firstMessageTimeout)
    : m_socket(std::move(socket)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_callbacks(std::move(callbacks)),
      m_name(std::move(name)),
      m_framer(maxPayloadSize),
      m_readTimeout(readTimeout),
      m_faults(faults ? std::move(faults) : std::make_shared<ara::log::LogThrottle>()),
      m_started(std::chrono::steady_clock::now()),
      m_firstMessageDue(firstMessageTimeout ? std::optional(m_started + *firstMessageTimeout) : std::nullopt),
      m_firstMessageTimeout(firstMessageTimeout),
      m_maxQueuedBytes(kQueuedMessagesCap * (maxPayloadSize + Message::kHeaderSize)) {}

Connection::~Connection() {
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

bool Connection::Send(const Message& message) { return SendEncoded(message.Encode()); }

// Only queues, and never waits for the peer. True means the bytes were accepted for writing, not
// that they were sent; a later close without flush still drops them.
bool Connection::SendEncoded(std::vector<std::uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closeRequested || m_finished) {
        return false;
    }
    // Reaching the cap exactly is allowed, going beyond it closes the connection. The request is
    // set here directly rather than through End, which would make the sender wait for the I/O
    // thread. Flushing is off because the peer is not reading anyway.
    if (m_queuedBytes + bytes.size() > m_maxQueuedBytes) {
        ReportPeerFault("the peer does not read, " + std::to_string(m_queuedBytes) + " bytes are queued; closing");
        m_closeRequested = true;
        m_flushOnClose = false;
        Wake();
        return false;
    }
    m_queuedBytes += bytes.size();
    m_queue.push_back(std::move(bytes));
    Wake();
    return true;
}

void Connection::Close(bool flush) {
    std::unique_lock<std::mutex> lock(m_mutex);
    End(lock, flush);
}

// The test and the close request happen under one hold of m_mutex, so ReadAvailable cannot clear
// m_silent between them.
bool Connection::CloseIfSilent() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_silent) {
        return false;
    }
    End(lock, false);
    return true;
}

// The first request decides about flushing; a later caller leaves that choice alone and just waits
// for the end. Needs m_mutex held by `lock`, which the wait releases so that Run can finish.
void Connection::End(std::unique_lock<std::mutex>& lock, bool flush) {
    if (!m_closeRequested) {
        m_closeRequested = true;
        m_flushOnClose = flush;
        Wake();
    }
    // A callback that closes its own connection runs on the I/O thread, and waiting there for
    // m_finished would block forever. It returns at once, and Run ends the connection after the
    // callback is done.
    if (std::this_thread::get_id() == m_ioThread) {
        return;
    }
    m_finishedChanged.wait(lock, [this] { return m_finished; });
}

void Connection::ReportPeerFault(const std::string& fault) const {
    LogPeerFault(*m_faults, "Connection " + m_name, fault);
}

// Called on the I/O thread. False means a deadline has passed and the connection must end;
// otherwise `timeout` is set for poll, with -1 for no deadline.
bool Connection::DeadlineLeft(int& timeout) const {
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> due;
    if (m_partialSince) {
        due = *m_partialSince + m_readTimeout;
        if (now >= *due) {
            ReportPeerFault("no complete message within " + std::to_string(m_readTimeout.count()) + " ms; closing");
            return false;
        }
    }
    if (m_firstMessageDue) {
        // Not a fault to warn of: a search holds a silent connection to see the service go, and makes a new one
        // when this one ends.
        if (now >= *m_firstMessageDue) {
            ComLog().LogDebug() << "Connection " << m_name << ": no message within " << m_firstMessageTimeout->count()
                                << " ms of connecting; closing";
            return false;
        }
        // The nearer deadline wins: with 5 s left for a partial message and 2 s for the first
        // message, poll waits about 2 s.
        due = due ? std::min(*due, *m_firstMessageDue) : *m_firstMessageDue;
    }
    // The cast cuts fractions off, so 1 ms is added: with 0.4 ms left the timeout is 1, not 0,
    // which would make poll return at once and spin until the deadline.
    timeout = due ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*due - now).count()) + 1 : -1;
    return true;
}

bool Connection::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_closeRequested && !m_finished;
}

bool Connection::IsSilent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_silent;
}

// The eventfd adds writes up, so several wakes before the next read count as one. The result can
// be ignored: a non-blocking write is refused only when the counter is full, and then the
// descriptor is readable already.
void Connection::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void Connection::Run() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ioThread = std::this_thread::get_id();
    }
    std::chrono::steady_clock::time_point flushDeadline{};
    while (true) {
        bool closing = false;
        bool haveQueued = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            closing = m_closeRequested;
            haveQueued = !m_queue.empty();
            // A close without flush ends here even with bytes queued; a close with flush stays in
            // the loop until the queue is empty or the flush time is over.
            if (closing && (!m_flushOnClose || !haveQueued)) {
                break;
            }
        }
        int timeout = -1;
        if (!closing && !DeadlineLeft(timeout)) {
            break;
        }
        if (closing) {
            const auto now = std::chrono::steady_clock::now();
            // The default time point stands for "not set yet", so the flush time starts at the
            // first pass that sees the close request and later passes do not extend it.
            if (flushDeadline == std::chrono::steady_clock::time_point{}) {
                flushDeadline = now + kFlushTime;
            }
            if (now >= flushDeadline) {
                break;
            }
            timeout = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(flushDeadline - now).count()) + 1;
        }
        // A closing connection takes no more input. POLLOUT is asked for only with bytes queued,
        // as an idle socket is nearly always writable and poll would return without pause.
        pollfd fds[2] = {{m_socket.Fd(), static_cast<short>((closing ? 0 : POLLIN) | (haveQueued ? POLLOUT : 0)), 0},
                         {m_wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            ComLog().LogError() << "Connection " << m_name << ": poll failed: " << std::strerror(errno);
            break;
        }
        // Resets the counter, or poll would keep returning at once. No wake is lost, because
        // senders change the state before they write and the next pass looks at that state again.
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto drained = ::read(m_wakeFd, &count, sizeof count);
        }
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0 || (closing && (fds[0].revents & POLLHUP) != 0)) {
            break;
        }
        // A hang-up also goes to ReadAvailable, so that data the peer sent before leaving is still
        // read.
        if (!closing && (fds[0].revents & (POLLIN | POLLHUP)) != 0 && !ReadAvailable()) {
            break;
        }
        if ((fds[0].revents & POLLOUT) != 0 && !WriteQueued()) {
            break;
        }
    }
    ::shutdown(m_socket.Fd(), SHUT_RDWR);
    {
        // From here on Send returns false and IsOpen is false, also for code that onClosed calls.
        // The lock is released before the callback, which may therefore use the connection.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closeRequested = true;
        m_queue.clear();
        m_queuedBytes = 0;
    }
    if (m_callbacks.onClosed) {
        m_callbacks.onClosed(*this);
    }
    // Drop what the callbacks hold before an owner waiting in Close may go on and release itself.
    m_callbacks = Callbacks{};
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set last, so whoever returns from Close knows that onClosed has run and the callbacks are
    // released.
    m_finished = true;
    m_finishedChanged.notify_all();
}

// Reads until the socket has nothing more, which relies on the socket being non-blocking. False
// tells Run to end the connection.
bool Connection::ReadAvailable() {
    std::vector<std::uint8_t> buffer(kReadChunk);
    while (true) {
        const ssize_t received = ::recv(m_socket.Fd(), buffer.data(), buffer.size(), 0);
        if (received == 0) {
            ComLog().LogDebug() << "Connection " << m_name << ": closed by the peer";
            return false;
        }
        if (received < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return true;
            }
            if (errno == EINTR) {
                continue;
            }
            ComLog().LogDebug() << "Connection " << m_name << ": receive failed: " << std::strerror(errno);
            return false;
        }
        std::vector<Message> messages;
        std::string error;
        const bool intact = m_framer.Feed(buffer.data(), static_cast<std::size_t>(received), messages, error);
        // The first complete message lifts the first-message deadline for good. m_silent is
        // cleared before onMessage runs, so CloseIfSilent then leaves the connection alone, and
        // the lock is dropped so that the callback can send.
        if (!messages.empty()) {
            m_firstMessageDue.reset();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_silent = false;
        }
        for (auto& message : messages) {
            if (m_callbacks.onMessage) {
                m_callbacks.onMessage(*this, std::move(message));
            }
        }
        // Checked only after the messages are handed on, so those the framer delivered ahead of
        // the fault are not lost.
        if (!intact) {
            ReportPeerFault(error + "; closing");
            return false;
        }
        if (!m_framer.HasPartial()) {
            m_partialSince.reset();
        } else if (!m_partialSince) {
            m_partialSince = std::chrono::steady_clock::now();
        }
    }
}

// True means the queue is empty or the socket is full for now; Run asks for POLLOUT again while
// bytes remain.
bool Connection::WriteQueued() {
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_queue.empty()) {
        const auto& front = m_queue.front();
        // MSG_NOSIGNAL turns a write to a closed peer into an error here instead of a SIGPIPE,
        // which by default ends the process.
        const ssize_t written = ::send(m_socket.Fd(), front.data() + m_frontWritten, front.size() - m_frontWritten,
                                       MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return true;
            }
            if (errno == EINTR) {
                continue;
            }
            ComLog().LogDebug() << "Connection " << m_name << ": send failed: " << std::strerror(errno);
            return false;
        }
        // send may take only a part. If it takes 600 of 1000 bytes, m_frontWritten becomes 600 and
        // the next send starts there; m_queuedBytes drops by the full 1000 once the rest is out.
        m_frontWritten += static_cast<std::size_t>(written);
        if (m_frontWritten == front.size()) {
            m_queuedBytes -= front.size();
            m_queue.pop_front();
            m_frontWritten = 0;
        }
    }
    return true;
}

}  // namespace rin::com::someip
