/*
 * Parses the text of an endpoint by its prefix into either a socket path below the runtime folder
 * or a loopback port. Whatever fits neither form exactly is refused with an exception, so a parsed
 * Endpoint is always usable as one of the two kinds.
 */
#include "platform/com/transport/Endpoint.h"

#include <sys/un.h>

#include <stdexcept>

namespace rin::com::someip {
namespace {

const std::string kUnixPrefix = "unix:";
const std::string kTcpPrefix = "tcp:127.0.0.1:";

// compare stops at the end of a shorter text, which then simply differs.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

Endpoint Endpoint::Parse(const std::string& text, const std::string& runtimeDir) {
    Endpoint endpoint;
    endpoint.m_text = text;
    if (StartsWith(text, kUnixPrefix)) {
        const std::string name = text.substr(kUnixPrefix.size());
        // Without a slash, and being neither "." nor "..", the name cannot leave the runtime
        // folder; a null byte would cut the path short in the system call.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos) {
            throw std::invalid_argument("endpoint \"" + text + "\": a unix endpoint names a file in the runtime folder");
        }
        endpoint.m_kind = Kind::unix_socket;
        endpoint.m_path = runtimeDir.empty() || runtimeDir.back() == '/' ? runtimeDir + name : runtimeDir + "/" + name;
        // The >= leaves room for the terminating null: where sun_path has 108 bytes, a path may
        // have 107.
        if (endpoint.m_path.size() >= sizeof(sockaddr_un{}.sun_path)) {
            throw std::invalid_argument("endpoint \"" + text + "\": socket path " + endpoint.m_path + " is too long");
        }
        return endpoint;
    }
    if (StartsWith(text, kTcpPrefix)) {
        const std::string port = text.substr(kTcpPrefix.size());
        // The order matters: at most five digits are left when stoul runs, so it can neither throw
        // nor overflow.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(port) == 0 || std::stoul(port) > 65535) {
            throw std::invalid_argument("endpoint \"" + text + "\": the port must be 1 to 65535");
        }
        endpoint.m_kind = Kind::tcp;
        endpoint.m_port = static_cast<std::uint16_t>(std::stoul(port));
        return endpoint;
    }
    throw std::invalid_argument("endpoint \"" + text + "\": expected unix:NAME or tcp:127.0.0.1:PORT");
}

}  // namespace rin::com::someip
