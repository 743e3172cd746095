#pragma once

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pnc::bench {

// The least an HTTP server does for a download, as the reference that the
// store's downloads are measured against in the same run: every request of a
// connection (its head, up to the blank line; a body is not expected) is
// answered with the same bytes from memory, head and body in one writev, on
// a blocking socket; each of its threads takes the next connection when the
// one it served ended, as many as the servers keep. The connection stays open
// unless the request says "Connection: close". Listens on a free port of
// 127.0.0.1 and sends each write at once (TCP_NODELAY), as the servers do.
class WritevServer {
public:
    static constexpr std::size_t kThreads = 16;

    WritevServer(std::string body, const std::string& contentType);
    ~WritevServer();
    WritevServer(const WritevServer&) = delete;
    WritevServer& operator=(const WritevServer&) = delete;

    int Port() const { return m_port; }

private:
    // Serves one connection after the other until the server stops.
    void Run();
    void Serve(int socket);
    // Answers the request whose head ends at `headEnd` of `held`: false when
    // the connection is to end.
    bool Answer(int socket, const std::string& held, std::size_t headEnd);

    const std::string m_body;
    const std::string m_keepHead;
    const std::string m_closeHead;
    int m_listener = -1;
    int m_port = 0;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    // The sockets of the connections served now.
    std::set<int> m_open;
};

}  // namespace pnc::bench
