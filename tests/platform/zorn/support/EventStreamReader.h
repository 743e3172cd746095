#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/zorn/support/TestHttpClient.h"

namespace zorn::test {

// Reads a server-sent event stream on a thread of its own and keeps the
// events, for assertions on what a subscriber sees. Presents the client
// secret of the test (pnc::test::ClientAuthorization) when there is one.
class EventStreamReader {
public:
    struct Event {
        std::string type;
        std::string data;
    };

    EventStreamReader(const std::string& host, int port, const std::string& path);
    ~EventStreamReader();

    std::vector<Event> Events() const;
    // The HTTP status of the stream's answer; 0 until it came.
    int Status() const { return m_status; }
    // True once the server ended the stream.
    bool Ended() const { return m_ended; }
    // Waits (bounded) until an event of the type whose data contains the text
    // has come.
    bool WaitFor(const std::string& type, const std::string& dataFragment) const;

private:
    void Feed(const char* data, std::size_t size);

    TestHttpClient m_client;
    std::string m_path;
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
    std::string m_buffer;
    std::atomic<int> m_status{0};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace zorn::test
