/*
 * Serves each accepted connection on its own thread, from the first request to the close of the
 * socket. The task queue decides whether a thread serves or refuses; a served connection occupies
 * its thread's slot while requests run through one ConnectionStream, and a refused one gets a bare
 * 503. Both paths end in the same shutdown and close.
 */
#include "platform/zorn/detail/HttpServer.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/zorn/detail/ConnectionSlot.h"
#include "platform/zorn/detail/ConnectionThreads.h"
#include "platform/zorn/detail/ErrorBody.h"
#include "platform/zorn/detail/LibraryLogger.h"

namespace zorn::detail {
namespace {

// An answer of the server's own that closes the connection, sent at best
// without waiting: the connection ends either way.
void SendClosing(socket_t sock, int status) {
    const std::string body = ErrorBody(status, status == 503 ? kTooManyConnections : "");
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
                               "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    // MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE, and MSG_DONTWAIT keeps a full
    // send buffer from holding the thread.
    [[maybe_unused]] const auto sent = ::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

HttpServer::HttpServer(const ServerConfiguration& configuration)
    : m_configuration(configuration),
      m_limits{configuration.readTimeout, configuration.writeTimeout, configuration.requestTimeout,
               configuration.headTimeout, configuration.maxHeaderBytes, configuration.maxHeaderLines,
               configuration.maxLineBytes},
      m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_stopFd < 0) {
        throw std::runtime_error("eventfd failed");
    }
    const std::size_t kept = configuration.threads;
    const std::size_t most = configuration.maxConnections;
    // The library calls this as it starts to listen and owns the queue it gets.
    new_task_queue = [kept, most] { return new ConnectionThreads(kept, most); };
}

HttpServer::~HttpServer() { ::close(m_stopFd); }

void HttpServer::WidenBacklog() {
    ::listen(svr_sock_, SOMAXCONN);
}

void HttpServer::WakeConnections() {
    const std::uint64_t one = 1;
    // An eventfd stays readable until its counter is read, so one write can wake every thread that
    // polls it.
    [[maybe_unused]] const auto written = ::write(m_stopFd, &one, sizeof one);
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    bool served = false;
    if (ConnectionThreads::Refusing()) {
        Refuse(sock);
    } else {
        ConnectionSlot* slot = ConnectionSlot::Current();
        slot->Attach(sock);
        ConnectionStream stream(sock, m_limits, m_stopFd, *slot);
        // The last request allowed is processed with left == 1, which tells the library to
        // announce the close in its answer.
        for (std::size_t left = keep_alive_max_count_;
             left > 0 && svr_sock_ != INVALID_SOCKET && stream.BeginRequest(m_configuration.keepAliveTimeout); --left) {
            bool closed = false;
            served = process_request(stream, left == 1, closed, nullptr);
            if (!served || closed || stream.MustEnd()) {
                break;
            }
        }
        // The library wrote no answer for the last request, or none ever began, so the refusal is
        // sent by hand. After a served request `served` stays true, and a connection that then
        // idles out closes silently.
        if (!served && slot->GivenUp()) {
            SendClosing(sock, 503);
        } else if (!served && stream.LineTooLong()) {
            SendClosing(sock, 414);
        }
        // Before the close, because the system may give the descriptor's number to a new
        // connection at once.
        slot->Detach();
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

void HttpServer::Refuse(socket_t sock) {
    SendClosing(sock, 503);
    if (const auto heldBack = m_refusals.Admit()) {
        LibraryLogger().LogWarn() << "HTTP server on " << m_configuration.address << ": a connection beyond "
                                  << m_configuration.maxConnections
                                  << " open ones was refused"
                                  << (*heldBack > 0 ? " (" + std::to_string(*heldBack) + " more before it)" : "");
    }
}

}  // namespace zorn::detail
