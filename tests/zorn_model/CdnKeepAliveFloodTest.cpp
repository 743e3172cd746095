// The certificate store as pnc-app configures it (64 connections at most),
// every place held by clients that keep their connections open between
// requests: fresh clients are still served, since a connection that idles
// between requests gives its place up to a new one, and the clients that
// keep their connections are never refused either. A keep-alive client that
// finds its connection given up connects afresh, and that connection is a
// fresh one like a poll's: on a loaded machine its thread may pause between
// connecting and sending, and a connection that sent nothing yet may lose
// its place to a newer one. Such a refusal (503, too many connections) of a
// reconnection counts with the polls'; any other refusal of a keep-alive
// request fails the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/ClientSecretFile.h"
#include "tests/platform/zorn/support/RawHttpClient.h"
#include "tests/zorn_model/RunningCdnService.h"

namespace {

using namespace std::chrono_literals;
using zorn::test::RawHttpClient;
using Clock = std::chrono::steady_clock;

// As many as the store keeps connections open, each sending a request well
// within the keep-alive wait (5 s).
constexpr int kKeepAliveClients = 64;
constexpr auto kKeepAliveInterval = 4s;
constexpr auto kPollInterval = 50ms;
constexpr auto kPolling = 8s;

std::string Poll(bool close) {
    return "GET /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + pnc::test::ClientAuthorization() +
           (close ? "\r\nConnection: close\r\n\r\n" : "\r\n\r\n");
}

// A client that sends its requests on one connection it keeps open, and that
// asks again on a new one when it finds that connection ended while it
// idled, as HTTP clients do (its first request opens one too). Like them, it has its request ready before it
// connects: a connection that sends nothing yet may lose its place to a
// newer one.
class KeepAliveClient {
public:
    explicit KeepAliveClient(int port) : m_port(port), m_request(Poll(false)) {}

    struct Outcome {
        // The status of the answer; 0 when none came.
        int status = 0;
        // Whether the answer came on a connection opened for this request
        // and says that a newer connection took its place before the
        // request came.
        bool placeLostAsFresh = false;
    };

    Outcome Request() {
        if (m_connection && m_connection->Send(m_request)) {
            if (const Outcome outcome = Answer(); outcome.status != 0) {
                return outcome;
            }
        }
        m_connection = std::make_unique<RawHttpClient>(m_port);
        m_connection->Send(m_request);
        Outcome outcome = Answer();
        outcome.placeLostAsFresh = outcome.status == 503 && m_placeLost;
        ++m_reconnections;
        return outcome;
    }
    int Reconnections() const { return m_reconnections; }

private:
    Outcome Answer() {
        const std::string answer = m_connection->ReadAnswer();
        const int status = RawHttpClient::Status(answer);
        m_placeLost = answer.find("too many connections") != std::string::npos;
        if (status != 0 && RawHttpClient::Field(answer, "Connection") == std::string("close")) {
            m_connection.reset();
        }
        return {status};
    }

    const int m_port;
    const std::string m_request;
    std::unique_ptr<RawHttpClient> m_connection;
    bool m_placeLost = false;
    int m_reconnections = 0;
};

TEST(CdnKeepAliveFloodTest, IdleConnectionsGiveTheirPlacesToNewOnesAndKeepAliveClientsAreServed) {
    pnc::test::RunningCdnService cdn;
    const int port = cdn.Port();
    std::mutex mutex;
    std::condition_variable stopped;
    bool stop = false;
    std::atomic<int> keepAliveServed{0};
    std::atomic<int> keepAliveRefused{0};
    std::atomic<int> reconnections{0};
    std::atomic<int> reconnectionsRefused{0};
    std::vector<std::thread> keepAlive;
    for (int index = 0; index < kKeepAliveClients; ++index) {
        keepAlive.emplace_back([&, index] {
            KeepAliveClient client(port);
            // Spread over one interval, so that the requests come as a steady stream.
            auto next = Clock::now() + kKeepAliveInterval * index / kKeepAliveClients;
            while (true) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (stopped.wait_until(lock, next, [&] { return stop; })) {
                        reconnections += client.Reconnections();
                        return;
                    }
                }
                next += kKeepAliveInterval;
                const auto outcome = client.Request();
                if (outcome.status == 200) {
                    ++keepAliveServed;
                } else {
                    ++(outcome.placeLostAsFresh ? reconnectionsRefused : keepAliveRefused);
                }
            }
        });
    }
    // Every keep-alive client holds its place before the polls come.
    std::this_thread::sleep_for(kKeepAliveInterval + 500ms);
    int polls = 0;
    int refused = 0;
    const std::string poll = Poll(true);
    for (const auto until = Clock::now() + kPolling; Clock::now() < until; ++polls) {
        RawHttpClient client(port);
        client.Send(poll);
        bool closed = false;
        refused += RawHttpClient::Status(client.ReadUntilClosed(closed)) == 200 ? 0 : 1;
        std::this_thread::sleep_for(kPollInterval);
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    stopped.notify_all();
    for (auto& client : keepAlive) {
        client.join();
    }
    const int fresh = polls + reconnections;
    const int freshRefused = refused + reconnectionsRefused;
    EXPECT_LE(freshRefused * 20, fresh) << refused << " of " << polls << " fresh polls and " << reconnectionsRefused
                                        << " of " << reconnections << " reconnections refused";
    EXPECT_EQ(keepAliveRefused.load(), 0) << "keep-alive requests refused otherwise, " << keepAliveServed
                                          << " served";
    EXPECT_GE(keepAliveServed.load(), 2 * kKeepAliveClients);
}

}  // namespace
