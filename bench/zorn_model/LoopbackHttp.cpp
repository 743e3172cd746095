#include "bench/zorn_model/LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace pnc::bench {

int LoopbackHttp::Send(const std::string& request) const {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(socket);
        return -1;
    }
    return socket;
}

LoopbackHttp::Answer LoopbackHttp::Exchange(const std::string& request) const {
    const int socket = Send(request);
    if (socket < 0) {
        return {};
    }
    constexpr std::size_t kStatusLine = 12;  // "HTTP/1.1 200"
    std::string statusLine;
    Answer answer;
    char buffer[65536];
    for (ssize_t count; (count = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
        if (statusLine.size() < kStatusLine) {
            statusLine.append(buffer, std::min(kStatusLine - statusLine.size(), static_cast<std::size_t>(count)));
        }
        answer.bytes += static_cast<std::size_t>(count);
    }
    ::close(socket);
    if (statusLine.rfind("HTTP/1.1 ", 0) == 0 && statusLine.size() == kStatusLine) {
        answer.status = std::stoi(statusLine.substr(9, 3));
    }
    return answer;
}

bool LoopbackHttp::FirstEvent(const std::string& request) const {
    const int socket = Send(request);
    if (socket < 0) {
        return false;
    }
    std::string answer;
    char buffer[16384];
    bool ended = false;
    for (ssize_t count; !ended && (count = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(count));
        const std::size_t head = answer.find("\r\n\r\n");
        ended = head != std::string::npos && answer.find("\n\n", head + 4) != std::string::npos;
    }
    ::close(socket);
    return ended;
}

}  // namespace pnc::bench
