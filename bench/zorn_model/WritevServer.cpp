/*
 * Serves one fixed body over HTTP from a pool of threads that all accept on the same listening
 * socket. Both heads are built once at construction, so a request costs little more than finding
 * its end and a gathered write. Run takes a connection, Serve cuts its bytes into requests and
 * Answer writes each reply. The set of open sockets, guarded by the mutex, lets the destructor
 * wake threads that are blocked on a client.
 */
#include "bench/zorn_model/WritevServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace pnc::bench {
namespace {

std::string Head(std::size_t bodyBytes, const std::string& contentType, bool close) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(bodyBytes) +
           "\r\n" + (close ? "Connection: close\r\n" : "") + "\r\n";
}

}  // namespace

// The heads measure m_body, not the moved-from parameter, which relies on m_body being declared
// before them.
WritevServer::WritevServer(std::string body, const std::string& contentType)
    : m_body(std::move(body)),
      m_keepHead(Head(m_body.size(), contentType, false)),
      m_closeHead(Head(m_body.size(), contentType, true)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left 0, so bind picks a free one and getsockname reads it back into the
    // address.
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, SOMAXCONN) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the reference server cannot listen");
    }
    m_port = ntohs(address.sin_port);
    for (std::size_t thread = 0; thread < kThreads; ++thread) {
        m_threads.emplace_back([this] { Run(); });
    }
}

WritevServer::~WritevServer() {
    ::shutdown(m_listener, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const int socket : m_open) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    // The lock must be released by now, because Run takes it to remove its socket before the
    // thread can end. The listener is closed only after the joins, so its number cannot be reused
    // while a thread still accepts on it.
    for (auto& thread : m_threads) {
        thread.join();
    }
    ::close(m_listener);
}

void WritevServer::Run() {
    for (int socket; (socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        const int noDelay = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open.insert(socket);
        }
        Serve(socket);
        // Removing and closing under one lock keeps the destructor from shutting down a number
        // that already belongs to another descriptor.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(socket);
        ::close(socket);
    }
}

void WritevServer::Serve(int socket) {
    std::string held;
    char buffer[16384];
    bool open = true;
    while (open) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0) {
            break;
        }
        held.append(buffer, static_cast<std::size_t>(count));
        // One read may bring several requests or part of one: complete ones are answered in order,
        // and an unfinished rest stays in held for the next read.
        for (std::size_t headEnd; open && (headEnd = held.find("\r\n\r\n")) != std::string::npos;) {
            open = Answer(socket, held, headEnd);
            held.erase(0, headEnd + 4);
        }
    }
}

bool WritevServer::Answer(int socket, const std::string& held, std::size_t headEnd) {
    const bool close = std::string_view(held).substr(0, headEnd).find("\r\nConnection: close") != std::string::npos;
    const std::string& head = close ? m_closeHead : m_keepHead;
    iovec pieces[2] = {{const_cast<char*>(head.data()), head.size()},
                       {const_cast<char*>(m_body.data()), m_body.size()}};
    std::size_t left = head.size() + m_body.size();
    for (iovec* first = pieces; left > 0;) {
        const ssize_t sent = ::writev(socket, first, static_cast<int>(pieces + 2 - first));
        if (sent <= 0) {
            return false;
        }
        left -= static_cast<std::size_t>(sent);
        // Steps past what a partial write sent. With a head of 100 bytes, a body of 1000 and 300
        // sent, the first pass uses up the head and the second moves 200 into the body, so the
        // next writev gets one piece of 800 bytes.
        for (auto taken = static_cast<std::size_t>(sent); taken > 0;) {
            const std::size_t part = std::min(taken, first->iov_len);
            first->iov_base = static_cast<char*>(first->iov_base) + part;
            first->iov_len -= part;
            taken -= part;
            first += first->iov_len == 0 ? 1 : 0;
        }
    }
    return !close;
}

}  // namespace pnc::bench
