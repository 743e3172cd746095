#include "bench/zorn_model/LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace pnc::bench {
namespace {

// What is kept of an answer's head at most.
constexpr std::size_t kHeadKept = 8192;

}  // namespace

int LoopbackHttp::Send(int port, const std::string& request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // MSG_NOSIGNAL makes writing to a connection the server has closed an error instead of a
    // SIGPIPE, which would end the benchmark process.
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(socket);
        return -1;
    }
    return socket;
}

int LoopbackHttp::StatusOf(const std::string& head) {
    constexpr std::size_t kStatusLine = 12;  // "HTTP/1.1 200"
    if (head.size() < kStatusLine || head.rfind("HTTP/1.1 ", 0) != 0) {
        return 0;
    }
    return std::stoi(head.substr(9, 3));
}

LoopbackHttp::Answer LoopbackHttp::Exchange(const std::string& request) const {
    const int socket = Send(m_port, request);
    if (socket < 0) {
        return {};
    }
    Answer answer;
    bool headEnded = false;
    char buffer[65536];
    for (ssize_t count; (count = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
        if (!headEnded && answer.head.size() < kHeadKept) {
            // The search covers all text kept so far, since the blank line may be split between
            // two reads.
            answer.head.append(buffer, std::min(kHeadKept - answer.head.size(), static_cast<std::size_t>(count)));
            const std::size_t end = answer.head.find("\r\n\r\n");
            if (end != std::string::npos) {
                // Cuts off body bytes that came in the same read as the end of the head.
                answer.head.resize(end + 4);
                headEnded = true;
            }
        }
        answer.bytes += static_cast<std::size_t>(count);
    }
    ::close(socket);
    answer.status = StatusOf(answer.head);
    return answer;
}

bool LoopbackHttp::FirstEvent(const std::string& request) const {
    const int socket = Send(m_port, request);
    if (socket < 0) {
        return false;
    }
    std::string answer;
    char buffer[16384];
    bool ended = false;
    for (ssize_t count; !ended && (count = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(count));
        const std::size_t head = answer.find("\r\n\r\n");
        // Starting behind the head's blank line, at 104 for a head found at 100, leaves only the
        // stream's own text to match.
        ended = head != std::string::npos && answer.find("\n\n", head + 4) != std::string::npos;
    }
    ::close(socket);
    return ended;
}

}  // namespace pnc::bench
