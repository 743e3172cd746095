#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/platform/zorn/support/RawHttpClient.h"
#include "tests/common/ScratchEtcDir.h"

namespace {

using namespace std::chrono_literals;
using zorn::test::GarageServer;
using pnc::test::ScratchEtcDir;
using Clock = std::chrono::steady_clock;
using zorn::test::RawHttpClient;

constexpr int kThreads = 4;
constexpr int kMaxConnections = 12;
constexpr auto kRequestTimeout = 1500ms;
constexpr auto kKeepAlive = 500ms;
constexpr std::size_t kMaxBody = 65536;

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

class HostileClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_etc.Write("garage_conf.json",
                    R"({"port": 0, "threads": )" + std::to_string(kThreads) +
                        R"(, "maxConnections": )" + std::to_string(kMaxConnections) + R"(, "maxBodyBytes": )" +
                        std::to_string(kMaxBody) + R"(, "readTimeoutMs": 1000, "requestTimeoutMs": )" +
                        std::to_string(kRequestTimeout.count()) + R"(, "keepAliveTimeoutMs": )" +
                        std::to_string(kKeepAlive.count()) + "}");
        m_garage = std::make_unique<GarageServer>();
        m_garage->Start();
    }

    // A GET of the doors on a fresh connection: its status and how long the
    // answer took.
    std::pair<int, std::chrono::milliseconds> Probe() {
        const auto start = Clock::now();
        auto http = m_garage->Http();
        const auto result = http->Get("/garage/doors");
        return {result ? result->status : 0,
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
    }

    std::string CreateDoorRequest(const std::string& label) const {
        const std::string body = R"({"name":"door","label":")" + label + R"("})";
        return "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
               "Content-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    bool AnyDoorLabelled(const std::string& label) const {
        for (const auto& door : m_garage->Doors()->GetElements()) {
            if (door->GetFieldText("label") == label) {
                return true;
            }
        }
        return false;
    }

    ScratchEtcDir m_etc;
    std::unique_ptr<GarageServer> m_garage;
};

// The rest of a refused body, sent after the refusal came, must never be read
// as a further request: the connection is closed with the answer.
TEST_F(HostileClientTest, ARequestHiddenInARefusedBodyIsNeverRun) {
    const std::string hidden = CreateDoorRequest("hidden");
    const std::string outer = R"({"name":"door","label":"outer"})";
    struct Case {
        const char* name;
        std::string refused;  // sent first, answered with `status`
        std::string rest;     // sent after the answer came
        int status;
    };
    const Case cases[] = {
        {"chunked body over the cap",
         "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Transfer-Encoding: chunked\r\n\r\n10000\r\n" +
             std::string(kMaxBody, 'x') + "\r\n1\r\nx",
         "\r\n" + hidden, 413},
        {"two lengths, the first ending before a request",
         "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string(outer.size()) + "\r\nContent-Length: " + std::to_string(outer.size() + hidden.size()) +
             "\r\n\r\n" + outer + hidden,
         "", 400},
        {"multipart body, never read",
         "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
         "Content-Length: " +
             std::to_string(hidden.size()) + "\r\n\r\n",
         hidden, 415},
    };
    for (const auto& c : cases) {
        RawHttpClient client(m_garage->Port());
        ASSERT_TRUE(client.Connected()) << c.name;
        client.Send(c.refused);
        std::string answer = client.ReadAnswer();
        EXPECT_EQ(RawHttpClient::Status(answer), c.status) << c.name;
        client.Send(c.rest);
        bool closed = false;
        answer += client.ReadUntilClosed(closed, 2s);
        EXPECT_TRUE(closed) << c.name;
        EXPECT_EQ(answer.find("HTTP/1.1 201"), std::string::npos) << c.name;
        EXPECT_FALSE(AnyDoorLabelled("hidden")) << c.name;
    }
    EXPECT_TRUE(m_garage->Doors()->GetElements().empty());

    RawHttpClient repeated(m_garage->Port());
    const std::string length = "Content-Length: " + std::to_string(outer.size()) + "\r\n";
    repeated.Send("POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + length +
                  length + "Connection: close\r\n\r\n" + outer);
    bool closed = false;
    EXPECT_EQ(RawHttpClient::Status(repeated.ReadUntilClosed(closed)), 201) << "the same length twice is one length";
}

TEST_F(HostileClientTest, AnOversizedHeaderBlockIsRefusedAndTheConnectionClosed) {
    const std::string line(1000, 'v');
    struct Case {
        const char* name;
        std::string headers;
    };
    std::string longBlock;
    for (int index = 0; index < 80; ++index) {
        longBlock += "X-Filler-" + std::to_string(index) + ": " + line + "\r\n";
    }
    std::string manyLines;
    for (int index = 0; index < 101; ++index) {
        manyLines += "X-Line-" + std::to_string(index) + ": 1\r\n";
    }
    const Case cases[] = {{"80 KB of header lines", longBlock}, {"101 header lines", manyLines}};
    for (const auto& c : cases) {
        RawHttpClient client(m_garage->Port());
        client.Send("GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers + "\r\n");
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(closed);
        EXPECT_TRUE(closed) << c.name;
        EXPECT_EQ(RawHttpClient::Status(answer), 431) << c.name;
    }
    RawHttpClient fine(m_garage->Port());
    std::string hundred;
    for (int index = 0; index < 98; ++index) {  // with Host and Connection: 100
        hundred += "X-Line-" + std::to_string(index) + ": 1\r\n";
    }
    fine.Send("GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\n" + hundred + "Connection: close\r\n\r\n");
    bool closed = false;
    EXPECT_EQ(RawHttpClient::Status(fine.ReadUntilClosed(closed)), 200) << "100 header lines are fine";
}

// Header lines without end are read only up to the cap: memory stays bounded.
TEST_F(HostileClientTest, EndlessHeaderLinesAreCutOffAtTheCap) {
    const std::size_t before = ResidentBytes();
    RawHttpClient client(m_garage->Port());
    client.Send("GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    const std::string line = "X-Filler: " + std::string(8000, 'v') + "\r\n";
    std::size_t sent = 0;
    constexpr std::size_t kOffered = 64 * 1024 * 1024;
    while (sent < kOffered && client.Send(line)) {
        sent += line.size();
    }
    bool closed = false;
    client.ReadUntilClosed(closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(sent, kOffered / 4) << "the server should have closed the connection long before";
    EXPECT_LT(ResidentBytes(), before + 32 * 1024 * 1024);
    EXPECT_EQ(Probe().first, 200);
}

TEST_F(HostileClientTest, ABodyOfATypeNoSerializerReadsIsRefused) {
    RawHttpClient client(m_garage->Port());
    const std::string body = R"({"name":"door","label":"plain"})";
    client.Send("POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    bool closed = false;
    EXPECT_EQ(RawHttpClient::Status(client.ReadUntilClosed(closed)), 415);
    EXPECT_TRUE(m_garage->Doors()->GetElements().empty());
    auto http = m_garage->Http();
    EXPECT_EQ(http->Post("/garage/doors", body, "application/json; charset=utf-8")->status, 201);
}

// Clients that send a byte at a time, as many as the server keeps threads,
// hold no one else up, and each is closed at its request's deadline.
TEST_F(HostileClientTest, SlowClientsStarveNoOneAndEndAtTheirDeadline) {
    struct Case {
        const char* name;
        std::string start;  // sent at once; then a byte every 100 ms
    };
    const Case cases[] = {
        {"headers a byte at a time", "GET /garage/doors HTTP/1.1\r\n"},
        {"body a byte at a time",
         "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: 100000\r\n\r\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<RawHttpClient>> slow;
        for (int index = 0; index < kThreads; ++index) {
            slow.push_back(std::make_unique<RawHttpClient>(m_garage->Port()));
            ASSERT_TRUE(slow.back()->Send(c.start)) << c.name;
        }
        std::atomic<bool> stop{false};
        std::thread trickle([&] {
            while (!stop) {
                for (auto& client : slow) {
                    client->Send("X");
                }
                std::this_thread::sleep_for(100ms);
            }
        });
        std::this_thread::sleep_for(200ms);
        const auto [status, took] = Probe();
        EXPECT_EQ(status, 200) << c.name;
        EXPECT_LT(took.count(), 2000) << c.name << ": ms until the probe was answered";

        const auto start = Clock::now();
        for (auto& client : slow) {
            bool closed = false;
            client->ReadUntilClosed(closed);
            EXPECT_TRUE(closed) << c.name;
        }
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
                  (kRequestTimeout + 2s).count())
            << c.name << ": ms until every slow client was closed";
        stop = true;
        trickle.join();
    }
    EXPECT_TRUE(m_garage->Doors()->GetElements().empty());
}

// Idle connections beyond the cap are refused at once, the others closed
// after the keep-alive wait; then the server serves again.
TEST_F(HostileClientTest, IdleConnectionsAreCappedAndClosedAfterTheKeepAliveWait) {
    std::vector<std::unique_ptr<RawHttpClient>> idle;
    for (int index = 0; index < 3 * kMaxConnections; ++index) {
        idle.push_back(std::make_unique<RawHttpClient>(m_garage->Port()));
    }
    const auto start = Clock::now();
    int refused = 0;
    for (auto& client : idle) {
        bool closed = false;
        const std::string answer = client->ReadUntilClosed(closed);
        EXPECT_TRUE(closed);
        refused += RawHttpClient::Status(answer) == 503 ? 1 : 0;
    }
    EXPECT_GE(refused, 2 * kMaxConnections);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
              (kKeepAlive + 2s).count())
        << "ms until every idle connection was closed";
    EXPECT_EQ(Probe().first, 200);
}

}  // namespace
