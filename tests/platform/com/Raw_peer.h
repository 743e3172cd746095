#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/transport/Endpoint.h"
#include "platform/com/transport/Message.h"
#include "platform/com/transport/Message_framer.h"
#include "platform/com/transport/Socket.h"
#include "tests/platform/com/Latch.h"

namespace pnc::test_service {

// Writes raw bytes to a service and reads what comes back, every wait bounded.
class Raw_peer {
public:
    explicit Raw_peer(const rin::com::someip::Endpoint& endpoint)
        : m_socket(rin::com::someip::Socket::Connect(endpoint)) {}

    bool Connected() const { return m_socket.IsValid(); }
    // False when the bytes did not all go (the service closed the connection).
    bool Write(const std::vector<std::uint8_t>& bytes) {
        return ::send(m_socket.Fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The next message; nothing when the service closed the connection (a failure when nothing came
    // within the bound).
    std::optional<rin::com::someip::Message> Read() {
        rin::com::someip::Message_framer framer(1 << 20);
        std::vector<rin::com::someip::Message> messages;
        while (messages.empty()) {
            pollfd fd{m_socket.Fd(), POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(Latch::kBound.count() * 1000)) != 1) {
                ADD_FAILURE() << "nothing came";
                return std::nullopt;
            }
            std::uint8_t buffer[4096];
            const ssize_t received = ::recv(m_socket.Fd(), buffer, sizeof buffer, 0);
            if (received <= 0) {
                return std::nullopt;
            }
            std::string error;
            framer.Feed(buffer, static_cast<std::size_t>(received), messages, error);
        }
        return messages.front();
    }

    // Whether the service has not closed the connection, asked without waiting (for a peer that has
    // nothing left to read).
    bool StillOpen() {
        pollfd fd{m_socket.Fd(), POLLIN, 0};
        if (::poll(&fd, 1, 0) == 0) {
            return true;
        }
        std::uint8_t byte = 0;
        return ::recv(m_socket.Fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

private:
    rin::com::someip::Socket m_socket;
};

}  // namespace pnc::test_service
