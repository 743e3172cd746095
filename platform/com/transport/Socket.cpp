/*
 * Opens listening, connecting and accepted stream sockets for unix paths and for TCP on the
 * loopback address, with each descriptor owned by one Socket. A unix listener goes through folder,
 * leftover file, bind, mode and listen in that order, and it uses Connect itself to find out
 * whether a socket file is still served. Listening reports failure by throwing, Connect and Accept
 * by an invalid Socket. Successful results are non-blocking, so their users must expect EAGAIN.
 */
#include "platform/com/transport/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace rin::com::someip {
namespace {

// Reads errno, so call it before any other call that may change it.
std::string ErrnoText() { return std::strerror(errno); }

sockaddr_un UnixAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy includes the terminating NUL, so the path must be shorter than sun_path, which has
    // 108 bytes on Linux.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void SetNonBlocking(int fd) {
    // The present flags are read first so that setting O_NONBLOCK keeps the others.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Makes room for a unix listener at `path`: a socket file nobody answers on is a leftover of a
// process that died and is removed; anything else stays and makes the listen fail.
void ClearStaleSocket(const Endpoint& endpoint) {
    // lstat() looks at the entry itself: a symbolic link counts as "not a socket" even when it
    // points to one.
    struct stat info {};
    if (::lstat(endpoint.Path().c_str(), &info) != 0) {
        return;
    }
    if (!S_ISSOCK(info.st_mode)) {
        throw std::runtime_error(endpoint.Path() + " exists and is not a socket");
    }
    // The probing connection is a temporary and closes at the end of this condition; a live
    // listener sees a peer that connects and leaves.
    if (Socket::Connect(endpoint).IsValid()) {
        throw std::runtime_error(endpoint.Path() + " is in use by another process");
    }
    ::unlink(endpoint.Path().c_str());
}

// The runtime folder is made when missing, but not the folders above it: a
// data folder that does not exist stays missing, as the storage reports it.
void MakeRuntimeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::exists(folder, error)) {
        return;
    }
    // Another listener of the process may have made it meanwhile, which is no error.
    if (!std::filesystem::create_directory(folder, error) && error) {
        throw std::runtime_error("runtime folder " + folder.string() + " cannot be made: " + error.message());
    }
    // The mode that a new folder gets depends on the umask, so it is set explicitly to owner only
    // (0700). A folder found by the check above keeps its mode.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
}

Socket ListenUnix(const Endpoint& endpoint, mode_t mode) {
    // bind() creates the socket file, so the folder must exist by then and the path must be free,
    // or it fails.
    MakeRuntimeFolder(std::filesystem::path(endpoint.Path()).parent_path());
    ClearStaleSocket(endpoint);
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsValid()) {
        throw std::runtime_error("socket: " + ErrnoText());
    }
    const sockaddr_un address = UnixAddress(endpoint.Path());
    if (::bind(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("bind " + endpoint.Path() + ": " + ErrnoText());
    }
    // Nobody can connect before listen(), so the mode is in place before the first peer comes.
    if (::chmod(endpoint.Path().c_str(), mode) != 0 || ::listen(socket.Fd(), SOMAXCONN) != 0) {
        // The reason is taken before unlink(), which may overwrite errno.
        const std::string reason = ErrnoText();
        ::unlink(endpoint.Path().c_str());
        throw std::runtime_error("listen " + endpoint.Path() + ": " + reason);
    }
    return socket;
}

Socket ListenTcp(const Endpoint& endpoint) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsValid()) {
        throw std::runtime_error("socket: " + ErrnoText());
    }
    // Lets a restarted process bind the port while old connections of it are still in TIME_WAIT.
    const int reuse = 1;
    ::setsockopt(socket.Fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    const sockaddr_in address = LoopbackAddress(endpoint.Port());
    if (::bind(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.Fd(), SOMAXCONN) != 0) {
        throw std::runtime_error("listen " + endpoint.Text() + ": " + ErrnoText());
    }
    return socket;
}

}  // namespace

Socket::~Socket() { Close(); }

// The source is left with -1, so its destructor does not close the descriptor that has moved here.
Socket::Socket(Socket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

Socket& Socket::operator=(Socket&& other) noexcept {
    // Without this check a self-move would close the descriptor and then lose it.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void Socket::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

Socket Socket::Listen(const Endpoint& endpoint, mode_t mode) {
    // `mode` matters for a unix socket only; a TCP listener ignores it.
    Socket socket = endpoint.GetKind() == Endpoint::Kind::unix_socket ? ListenUnix(endpoint, mode) : ListenTcp(endpoint);
    SetNonBlocking(socket.Fd());
    return socket;
}

Socket Socket::Connect(const Endpoint& endpoint) {
    Socket socket;
    // Stays -1 when socket() fails, so the one check below covers both a missing socket and a
    // refused connection.
    int result = -1;
    if (endpoint.GetKind() == Endpoint::Kind::unix_socket) {
        socket = Socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_un address = UnixAddress(endpoint.Path());
        if (socket.IsValid()) {
            result = ::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
    } else {
        socket = Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in address = LoopbackAddress(endpoint.Port());
        if (socket.IsValid()) {
            result = ::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
            const int noDelay = 1;
            ::setsockopt(socket.Fd(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        }
    }
    if (result != 0) {
        return Socket();
    }
    // Set only after connect(): on a non-blocking TCP socket connect() could return EINPROGRESS,
    // which the check above would take for a failure.
    SetNonBlocking(socket.Fd());
    return socket;
}

Socket Socket::Accept(const Socket& listener) {
    // The flags are passed here because on Linux an accepted socket does not inherit O_NONBLOCK
    // from its listener. On failure no further system call follows, so errno still holds the
    // reason.
    Socket socket(::accept4(listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (socket.IsValid()) {
        // Sends small messages at once instead of collecting them. On a unix socket the option
        // does not apply, and its failure is ignored.
        const int noDelay = 1;
        ::setsockopt(socket.Fd(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    }
    return socket;
}

}  // namespace rin::com::someip
