#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zorn::test {

// A well-behaved HTTP/1.1 client of a test server: one request
// per connection ("Connection: close", "Accept: */*" unless given), the
// answer read through Boost.Beast's parser, every wait bounded.
class TestHttpClient {
public:
    using Fields = std::multimap<std::string, std::string>;
    struct Answer {
        int status = 0;
        Fields fields;
        std::string body;
        // The first value of the field (any letter case); "" without one.
        std::string HeaderValue(const std::string& name) const;
    };
    // Nothing when no whole answer came.
    using Result = std::optional<Answer>;
    // Stream: the answer's status once its head came, then its body's bytes
    // as they come; either returns false to stop.
    using OnHead = std::function<bool(int status)>;
    using OnBytes = std::function<bool(const char* data, std::size_t size)>;

    static constexpr int kReadTimeoutMs = 10000;

    // `host`: a numeric IPv4 address.
    TestHttpClient(std::string host, int port);

    Result Get(const std::string& path, const Fields& fields = {});
    Result Post(const std::string& path, const std::string& body, const std::string& contentType);
    Result Post(const std::string& path, const Fields& fields, const std::string& body,
                const std::string& contentType);
    Result Delete(const std::string& path, const Fields& fields = {});
    Result Send(const std::string& method, const std::string& path, const Fields& fields, const std::string& body);
    // A GET whose answer is handed over as it comes; false when it did not
    // end whole.
    bool Stream(const std::string& path, const Fields& fields, const OnHead& onHead, const OnBytes& onBytes);
    // Ends a request in progress on another thread.
    void Stop();

private:
    bool Exchange(const std::string& method, const std::string& path, const Fields& fields, const std::string& body,
                  Answer& answer, const OnHead& onHead, const OnBytes& onBytes);

    const std::string m_host;
    const int m_port;
    std::mutex m_mutex;
    int m_socket = -1;
    std::atomic<bool> m_stopped{false};
};

}  // namespace zorn::test
