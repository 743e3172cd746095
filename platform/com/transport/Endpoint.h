#pragma once

#include <cstdint>
#include <string>

namespace rin::com::someip {

// Where a service instance listens: "unix:NAME", a socket file NAME in the
// runtime folder, or "tcp:127.0.0.1:PORT". Only the loopback address is
// accepted, and NAME is a plain file name, so a deployment cannot point a
// socket elsewhere.
class Endpoint {
public:
    enum class Kind { unix_socket, tcp };

    // Throws std::invalid_argument with the reason for any other text.
    static Endpoint Parse(const std::string& text, const std::string& runtimeDir);

    Kind GetKind() const { return m_kind; }
    // The socket file of a unix endpoint.
    const std::string& Path() const { return m_path; }
    // The port of a tcp endpoint.
    std::uint16_t Port() const { return m_port; }
    // The text it was parsed from.
    const std::string& Text() const { return m_text; }

    bool operator==(const Endpoint& other) const { return m_kind == other.m_kind && m_path == other.m_path && m_port == other.m_port; }

private:
    Endpoint() = default;

    Kind m_kind = Kind::unix_socket;
    std::string m_path;
    std::uint16_t m_port = 0;
    std::string m_text;
};

}  // namespace rin::com::someip
