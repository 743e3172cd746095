/*
 * Sends requests over one kept socket and reads each answer to the length its head gives, so that
 * the next request can use the same connection. Exchange takes status 0 as a failed read, and a
 * negative m_socket means that no connection is open.
 */
#include "bench/zorn_model/LoopbackConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace pnc::bench {
namespace {

// The value of a field of an answer's head, "" when absent; names compare
// without regard to letter case.
std::string FieldOf(const std::string& head, const std::string& name) {
    std::string lower(head.size(), '\0');
    std::transform(head.begin(), head.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // Only the head is lowered, so `name` has to come in lower case; the line break before it
    // rules out a match inside a longer field name.
    const std::size_t at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t start = head.find_first_not_of(' ', at + name.size() + 3);
    return head.substr(start, head.find("\r\n", start) - start);
}

}  // namespace

LoopbackHttp::Answer LoopbackConnection::Exchange(const std::string& request) {
    // A kept socket may have been closed by the server since the last answer, so a failure here
    // leads to one more try on a new connection.
    if (m_socket >= 0 && ::send(m_socket, request.data(), request.size(), MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(request.size())) {
        const auto answer = Read();
        if (answer.status != 0) {
            return answer;
        }
    }
    Close();
    m_socket = LoopbackHttp::Send(m_port, request);
    return m_socket < 0 ? LoopbackHttp::Answer() : Read();
}

LoopbackHttp::Answer LoopbackConnection::Read() {
    LoopbackHttp::Answer answer;
    char buffer[65536];
    std::size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (count <= 0) {
            Close();
            return {};
        }
        answer.head.append(buffer, static_cast<std::size_t>(count));
        headEnd = answer.head.find("\r\n\r\n");
    }
    // Counted before the cut, as the first reads may hold part of the body: with a head of 200
    // bytes, 50 of the body and a Content-Length of 80, 30 are left to read.
    answer.bytes = answer.head.size();
    answer.head.resize(headEnd + 4);
    const std::size_t total = answer.head.size() + std::strtoul(FieldOf(answer.head, "content-length").c_str(),
                                                                nullptr, 10);
    while (answer.bytes < total) {
        const ssize_t count = ::recv(m_socket, buffer, std::min(sizeof buffer, total - answer.bytes), 0);
        if (count <= 0) {
            Close();
            return {};
        }
        answer.bytes += static_cast<std::size_t>(count);
    }
    answer.status = LoopbackHttp::StatusOf(answer.head);
    if (FieldOf(answer.head, "connection") == "close") {
        Close();
    }
    return answer;
}

void LoopbackConnection::Close() {
    if (m_socket >= 0) {
        ::close(m_socket);
        // Makes a second Close do nothing and the next Exchange connect anew.
        m_socket = -1;
    }
}

}  // namespace pnc::bench
