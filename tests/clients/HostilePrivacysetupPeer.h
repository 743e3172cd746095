#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pnc::test {

// A chunk extension of a megabyte ("x=eee..."), what a costly peer sends
// with a chunk or before a group's state.
inline const std::string& MegabyteExtension() {
    static const std::string extension = "x=" + std::string(1000000, 'e');
    return extension;
}

// A privacy-setup peer on a raw socket that lists its service as the real
// one does (or as a third Answer writes the service list) and answers the
// group list (GET /privacysetup/privacyGroups) as a test's Answer writes it,
// with a second Answer the event streams of the groups, with a fourth the
// service list's event stream and with a fifth a plain GET of a group; every
// other request is answered 404. Each connection is served on a thread of its
// own, joined once it is done.
class HostilePrivacysetupPeer {
public:
    // Writes to the client; false once the client closed the connection or
    // the peer stops.
    class Writer {
    public:
        Writer(int socket, const std::atomic<bool>& stopping, std::string target)
            : m_socket(socket), m_stopping(stopping), m_target(std::move(target)) {}
        // The path the client asked for.
        const std::string& Target() const { return m_target; }
        bool Send(const std::string& text) {
            std::size_t sent = 0;
            while (sent < text.size() && !m_stopping) {
                const ssize_t written = ::send(m_socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (written <= 0) {
                    return false;
                }
                sent += static_cast<std::size_t>(written);
            }
            return !m_stopping;
        }

    private:
        const int m_socket;
        const std::atomic<bool>& m_stopping;
        const std::string m_target;
    };
    // Writes an answer; false when the client closed the connection before
    // the answer was written.
    using Answer = std::function<bool(Writer&)>;

    explicit HostilePrivacysetupPeer(Answer groupList, Answer groupStreams = nullptr, Answer serviceList = nullptr,
                                     Answer serviceStream = nullptr, Answer groupStates = nullptr)
        : m_groupList(std::move(groupList)),
          m_groupStreams(std::move(groupStreams)),
          m_serviceList(std::move(serviceList)),
          m_serviceStream(std::move(serviceStream)),
          m_groupStates(std::move(groupStates)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the hostile peer cannot listen");
        }
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { Accept(); });
    }

    ~HostilePrivacysetupPeer() {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_acceptor.join();
        std::vector<int> sockets;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            sockets = m_sockets;
        }
        for (const int socket : sockets) {
            ::shutdown(socket, SHUT_RDWR);
        }
        for (auto& connection : m_connections) {
            connection.thread.join();
        }
        ::close(m_listener);
    }
    HostilePrivacysetupPeer(const HostilePrivacysetupPeer&) = delete;
    HostilePrivacysetupPeer& operator=(const HostilePrivacysetupPeer&) = delete;

    // The service list of the real peer.
    static std::string ServiceList() {
        return R"({"services": [{"id": "6f1c3c3e-5a1b-4c2d-8e3f-000000000001", "uri": "/privacysetup", )"
               R"("name": "privacysetup"}]})";
    }

    // The one group of a peer that lists no more, as its list and its
    // stream's snapshot give it.
    static std::string GroupId() { return "e62a50a3-37a0-5f9e-a537-65f30ba96741"; }
    static std::string Group(bool locationData = true) {
        return R"({"id": ")" + GroupId() + R"(", "uri": "/privacysetup/privacyGroups/)" + GroupId() +
               R"(", "name": "privacyGroup1", "locationData": )" + (locationData ? "true" : "false") + "}";
    }
    // The group list of Group(locationData) alone.
    static std::string GroupList(bool locationData = true) { return R"({"elements": [)" + Group(locationData) + "]}"; }
    // Answers the group list with Group() alone.
    static bool ListTheGroup(Writer& writer) { return Json(writer, GroupList()); }
    // Answers a plain GET with `json`.
    static bool Json(Writer& writer, const std::string& json) {
        return writer.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(json.size()) + "\r\n\r\n" + json);
    }

    // The head of an event stream and its first event, a snapshot of `data`.
    static std::string StreamOpening(const std::string& data) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\nevent: snapshot\ndata: " + data + "\n\n";
    }
    // What an endless stream writes after its snapshot; `round` counts the writes.
    using Events = std::function<std::string(std::size_t round)>;
    // An event stream that opens with a snapshot of `data`, then writes
    // `more` again and again until the client goes; `open` is set once the
    // snapshot went out.
    static Answer EndlessStream(const std::string& data, Events more, std::atomic<bool>& open) {
        return [opening = StreamOpening(data), more = std::move(more), &open](Writer& writer) {
            if (!writer.Send(opening)) {
                return false;
            }
            open = true;
            for (std::size_t round = 0;; ++round) {
                if (!writer.Send(more(round))) {
                    return false;
                }
            }
        };
    }
    // A heartbeat every 100 ms, as a quiet server sends.
    static std::string Heartbeat(std::size_t /*round*/) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return ":\n\n";
    }

    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Answers written by an Answer whose client closed the connection before
    // they were written whole.
    std::size_t Dropped() const { return m_dropped; }
    // Answers written whole by an Answer.
    std::size_t Written() const { return m_written; }
    // Connections accepted so far.
    std::size_t Accepted() const { return m_accepted; }
    // Plain GETs of a group answered so far.
    std::size_t StateReads() const { return m_stateReads; }

private:
    void Accept() {
        while (!m_stopping) {
            const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0) {
                continue;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sockets.push_back(socket);
            const auto done = std::make_shared<std::atomic<bool>>(false);
            m_connections.push_back({std::thread([this, socket, done] {
                                         Serve(socket);
                                         *done = true;
                                     }),
                                     done});
            ++m_accepted;
            // A peer whose client opens its streams again and again keeps no
            // thread of the ones it served.
            for (auto connection = m_connections.begin(); connection != m_connections.end();) {
                if (*connection->done) {
                    connection->thread.join();
                    connection = m_connections.erase(connection);
                } else {
                    ++connection;
                }
            }
        }
    }

    void Serve(int socket) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            const ssize_t received = ::recv(socket, buffer, sizeof buffer, 0);
            if (received <= 0) {
                break;
            }
            head.append(buffer, static_cast<std::size_t>(received));
        }
        const auto space = head.find(' ');
        const auto targetEnd = space == std::string::npos ? space : head.find(' ', space + 1);
        Writer writer(socket, m_stopping,
                      space == std::string::npos ? std::string()
                                                 : head.substr(space + 1, targetEnd == std::string::npos
                                                                              ? std::string::npos
                                                                              : targetEnd - space - 1));
        const bool stream = head.find("text/event-stream") != std::string::npos;
        if (!stream && head.rfind("GET /privacysetup/privacyGroups ", 0) == 0) {
            ++(m_groupList(writer) ? m_written : m_dropped);
        } else if (stream && m_groupStreams && head.rfind("GET /privacysetup/privacyGroups/", 0) == 0) {
            ++(m_groupStreams(writer) ? m_written : m_dropped);
        } else if (!stream && m_groupStates && head.rfind("GET /privacysetup/privacyGroups/", 0) == 0) {
            ++m_stateReads;
            ++(m_groupStates(writer) ? m_written : m_dropped);
        } else if (stream && m_serviceStream && head.rfind("GET / ", 0) == 0) {
            ++(m_serviceStream(writer) ? m_written : m_dropped);
        } else if (!stream && m_serviceList && head.rfind("GET / ", 0) == 0) {
            ++(m_serviceList(writer) ? m_written : m_dropped);
        } else if (!stream && head.rfind("GET / ", 0) == 0) {
            const std::string list = ServiceList();
            writer.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(list.size()) + "\r\n\r\n" + list);
        } else {
            writer.Send("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        }
        ::shutdown(socket, SHUT_WR);
        // Closed once the client is done, so that the socket is never closed while the destructor shuts it down.
        while (::recv(socket, buffer, sizeof buffer, 0) > 0) {
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sockets.erase(std::find(m_sockets.begin(), m_sockets.end(), socket));
        ::close(socket);
    }

    const Answer m_groupList;
    const Answer m_groupStreams;
    const Answer m_serviceList;
    const Answer m_serviceStream;
    const Answer m_groupStates;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_dropped{0};
    std::atomic<std::size_t> m_written{0};
    std::atomic<std::size_t> m_accepted{0};
    std::atomic<std::size_t> m_stateReads{0};
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Connection> m_connections;
    std::thread m_acceptor;
};

// The locationData of a peer's group, which a test changes, and the event
// streams that tell of its changes.
class ChangingGroup {
public:
    using Writer = HostilePrivacysetupPeer::Writer;
    // Frames an event as the stream sends it.
    using Frame = std::function<std::string(const std::string& event)>;

    explicit ChangingGroup(bool locationData) : m_locationData(locationData) {}

    // An update of the group to `locationData`, as an event stream sends it.
    static std::string Update(bool locationData) {
        return std::string("event: update\ndata: {\"locationData\": ") + (locationData ? "true" : "false") +
               "}\n\n";
    }

    bool LocationData() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_locationData;
    }
    // Answers the group list as the group stands now, as a real peer's list
    // agrees with what its stream told.
    bool List(Writer& writer) const {
        return HostilePrivacysetupPeer::Json(writer, HostilePrivacysetupPeer::GroupList(LocationData()));
    }
    // Sets locationData as a flood leaves it, which tells of no change.
    void Set(bool locationData) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_locationData = locationData;
    }
    // Changes locationData; when that was (before any stream could tell of
    // it).
    std::chrono::system_clock::time_point Change(bool locationData) {
        const auto at = std::chrono::system_clock::now();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_locationData = locationData;
            ++m_changes;
        }
        m_changed.notify_all();
        return at;
    }
    // Waits up to `pause` for a change after the `told`-th; the changes made
    // so far, and locationData then.
    std::pair<std::size_t, bool> Await(std::size_t told, std::chrono::milliseconds pause) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, pause, [&] { return m_changes != told; });
        return {m_changes, m_locationData};
    }
    // Notes that an open stream, which told the first `from` changes before,
    // is about to send the update of the changes up to `to`. A loaded machine
    // may wake the stream's thread well after Change, and the process cannot
    // follow a change before its peer sends it.
    void Telling(std::size_t from, std::size_t to) {
        const auto now = std::chrono::system_clock::now();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_toldAt.size() < to) {
            m_toldAt.resize(to);
        }
        for (std::size_t change = from; change < to; ++change) {
            if (!m_toldAt[change]) {
                m_toldAt[change] = now;
            }
        }
    }
    // When an open stream first sent the update of change `change` (from 0),
    // if one did.
    std::optional<std::chrono::system_clock::time_point> ToldAt(std::size_t change) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return change < m_toldAt.size() ? m_toldAt[change] : std::nullopt;
    }

    // An event stream that sends `opening` (its head, and what comes before
    // the group's state), a snapshot of `state(locationData)`, and then an
    // update at each change and `heartbeat` every 100 ms otherwise, each
    // event framed by `frame`; false once the client went.
    bool Stream(Writer& writer, const std::string& opening, const std::function<std::string(bool)>& state,
                const Frame& frame, const std::string& heartbeat) {
        auto [told, locationData] = Await(0, std::chrono::milliseconds(0));
        if (!writer.Send(opening + frame("event: snapshot\ndata: " + state(locationData) + "\n\n"))) {
            return false;
        }
        for (;;) {
            const auto [changes, now] = Await(told, std::chrono::milliseconds(100));
            std::string text = heartbeat;
            if (changes != told) {
                Telling(told, changes);
                told = changes;
                text = frame(Update(now));
            }
            if (!writer.Send(text)) {
                return false;
            }
        }
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_locationData;
    std::size_t m_changes = 0;
    std::vector<std::optional<std::chrono::system_clock::time_point>> m_toldAt;
};

// `text` `times` times over: what a hostile peer writes at once.
inline std::string Repeated(const std::string& text, std::size_t times) {
    std::string repeated;
    for (std::size_t time = 0; time < times; ++time) {
        repeated += text;
    }
    return repeated;
}

}  // namespace pnc::test
