#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/HeapInUse.h"
#include "tests/common/ProcessUsage.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/common/ShellCommand.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/platform/zorn/support/TestHttpClient.h"
#include "tests/platform/zorn/support/RawHttpClient.h"
#include "tests/platform/zorn/support/TransferCodings.h"
#include "tests/platform/zorn/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using zorn::test::GarageServer;
using zorn::test::TestHttpClient;
using pnc::test::ClientSecretFile;
using pnc::test::ScratchEtcDir;
using Clock = std::chrono::steady_clock;
using zorn::test::RawHttpClient;
using pnc::test::ResidentBytesOf;

constexpr int kThreads = 4;
constexpr int kMaxConnections = 12;
constexpr auto kRequestTimeout = 1500ms;
constexpr auto kHeadTimeout = 500ms;
constexpr auto kKeepAlive = 500ms;
constexpr std::size_t kMaxBody = 65536;
// Socket buffers of a client that cannot hold a body of a few hundred KiB.
constexpr int kSmallSocketBuffer = 16 * 1024;

// Enough for any head or line the server takes: a hostile client that costs
// the server more than this, for one connection, fills its memory.
constexpr std::size_t kHeapPerConnection = 4 * 1024 * 1024;

class HostileClientTest : public ::testing::Test {
protected:
    // The server's own times, unless a test is about them: a loaded machine
    // may start a connection's thread later than a shortened head time, and
    // a refusal a test looks for would then be a 408.
    void SetUp() override { Start(""); }

    // Times short enough for a test of the deadlines to see them run out.
    void StartWithShortTimes() {
        Start(R"(, "readTimeoutMs": 1000, "requestTimeoutMs": )" + std::to_string(kRequestTimeout.count()) +
              R"(, "headTimeoutMs": )" + std::to_string(kHeadTimeout.count()) + R"(, "keepAliveTimeoutMs": )" +
              std::to_string(kKeepAlive.count()));
    }

    void Start(const std::string& times) {
        m_garage.reset();
        m_etc.Write("garage_conf.json", R"({"port": 0, "threads": )" + std::to_string(kThreads) +
                                            R"(, "maxConnections": )" + std::to_string(kMaxConnections) +
                                            R"(, "maxBodyBytes": )" + std::to_string(kMaxBody) + times + "}");
        m_garage = std::make_unique<GarageServer>();
        m_garage->Start();
    }

    // The garage again, requiring the client secret.
    void RestartRequiringTheSecret() {
        m_garage.reset();
        m_garage = std::make_unique<GarageServer>();
        m_garage->Server().RequireClientSecret();
        m_garage->Start();
    }

    // A GET of the doors on a fresh connection (presenting the client secret
    // when one is set): its status and how long the answer took.
    std::pair<int, std::chrono::milliseconds> Probe() { return Probe(*m_garage); }
    static std::pair<int, std::chrono::milliseconds> Probe(const GarageServer& garage) {
        const auto start = Clock::now();
        auto http = garage.Http();
        TestHttpClient::Fields headers;
        if (const std::string authorization = pnc::test::ClientAuthorization(); !authorization.empty()) {
            headers.emplace("Authorization", authorization);
        }
        const auto result = http->Get("/garage/doors", headers);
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
    const std::size_t before = ResidentBytesOf(::getpid());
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
    EXPECT_LT(ResidentBytesOf(::getpid()), before + 32 * 1024 * 1024);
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
// hold no one else up, and each is closed at its deadline: that of its head
// while the head comes, that of its request while the body does.
TEST_F(HostileClientTest, SlowClientsStarveNoOneAndEndAtTheirDeadline) {
    StartWithShortTimes();
    struct Case {
        const char* name;
        std::string start;  // sent at once; then a byte every 100 ms
        std::chrono::milliseconds closedBefore;  // from the start of the connections
    };
    const Case cases[] = {
        {"headers a byte at a time", "GET /garage/doors HTTP/1.1\r\n", kRequestTimeout},
        {"body a byte at a time",
         "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: 100000\r\n\r\n",
         kRequestTimeout + 2s},
    };
    for (const auto& c : cases) {
        const auto start = Clock::now();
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

        for (auto& client : slow) {
            bool closed = false;
            client->ReadUntilClosed(closed);
            EXPECT_TRUE(closed) << c.name;
        }
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
                  c.closedBefore.count())
            << c.name << ": ms until every slow client was closed";
        stop = true;
        trickle.join();
    }
    EXPECT_TRUE(m_garage->Doors()->GetElements().empty());
}

// Clients that open connections without end and send their heads a byte at
// a time, never presenting the secret, hold no place that a client with the
// secret needs: a new connection takes the place of the oldest one that has
// not proven itself, and each head has a deadline of its own however slowly
// its bytes come. With two servers in the process, the other one serves on.
TEST_F(HostileClientTest, ClientsWithoutTheSecretHoldNoPlaceThatAnAuthorisedClientNeeds) {
    StartWithShortTimes();
    ClientSecretFile secret;
    RestartRequiringTheSecret();
    m_etc.Write("garage_conf.json", R"({"port": 0})");
    GarageServer other;
    other.Server().RequireClientSecret();
    other.Start();

    constexpr int kFlood = 3 * kMaxConnections;
    constexpr auto kTick = 300ms;
    std::atomic<bool> stop{false};
    std::atomic<int> reconnected{0};
    std::thread flood([&] {
        const std::string head = "GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        std::vector<std::unique_ptr<RawHttpClient>> clients(kFlood);
        while (!stop) {
            // One client after the other, so that they come as a steady stream.
            for (auto& client : clients) {
                if (!client || !client->Send("X")) {
                    client = std::make_unique<RawHttpClient>(m_garage->Port());
                    client->Send(head);
                    ++reconnected;
                }
                std::this_thread::sleep_for(kTick / kFlood);
            }
        }
    });
    std::this_thread::sleep_for(kTick);
    int served = 0;
    int probes = 0;
    int otherServed = 0;
    for (const auto until = Clock::now() + 4 * kRequestTimeout; Clock::now() < until; ++probes) {
        served += Probe().first == 200 ? 1 : 0;
        otherServed += Probe(other).first == 200 ? 1 : 0;
        std::this_thread::sleep_for(100ms);
    }
    stop = true;
    flood.join();
    EXPECT_EQ(served, probes) << "authorised requests answered 200";
    EXPECT_EQ(otherServed, probes) << "authorised requests to the other server answered 200";
    EXPECT_GT(reconnected.load(), 2 * kFlood) << "the slow clients' connections should have ended";
}

// A line without end, of the head or of a chunked body (a chunk's size), is
// read only up to the cap: the request is refused and the connection closed.
TEST_F(HostileClientTest, ALineWithoutEndIsCutOffAtTheCap) {
    struct Case {
        const char* name;
        std::string start;
        char filler;
        int status;
    };
    const Case cases[] = {
        {"request line", "GET /garage/doors?", 'q', 414},
        {"header line", "GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: ", 'v', 400},
        {"chunk size line",
         "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Transfer-Encoding: chunked\r\n\r\n",
         '0', 400},
        {"trailer line",
         "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Trailer: ",
         't', 400},
    };
    const std::size_t before = ResidentBytesOf(::getpid());
    for (const auto& c : cases) {
        RawHttpClient client(m_garage->Port());
        client.Send(c.start);
        const std::string block(4096, c.filler);
        std::size_t sent = 0;
        constexpr std::size_t kOffered = 64 * 1024 * 1024;
        while (sent < kOffered && client.Send(block)) {
            sent += block.size();
        }
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(closed);
        EXPECT_TRUE(closed) << c.name;
        EXPECT_EQ(RawHttpClient::Status(answer), c.status) << c.name;
        EXPECT_LT(sent, kOffered / 4) << c.name << ": the server should have closed the connection long before";
    }
    EXPECT_LT(ResidentBytesOf(::getpid()), before + 32 * 1024 * 1024);

    // A long line of a body's content is no line, nor are short chunks.
    const std::string label(3 * 8192, 'l');
    const std::string door = R"({"name":"door","label":")" + label + R"("})";
    std::string tiny;
    for (const char byte : std::string(R"({"name":"door","label":"tiny"})")) {
        tiny += "1\r\n" + std::string(1, byte) + "\r\n";
    }
    for (const std::string& chunks : {[&] {
                                          std::ostringstream size;
                                          size << std::hex << door.size();
                                          return size.str() + "\r\n" + door + "\r\n";
                                      }(),
                                      tiny}) {
        RawHttpClient client(m_garage->Port());
        client.Send("POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                    chunks + "0\r\n\r\n");
        bool closed = false;
        EXPECT_EQ(RawHttpClient::Status(client.ReadUntilClosed(closed)), 201);
    }
    EXPECT_TRUE(AnyDoorLabelled(label));
    EXPECT_TRUE(AnyDoorLabelled("tiny"));
}

// Idle connections beyond the cap are refused at once, the others closed
// when their first head's time runs out; then the server serves again. The
// server keeps its own times (3 s for a head), so that "at once" stays apart
// from that wait also where a loaded machine starts the connections' threads
// late: a refusal that came only after a connection's head time ran out
// would have been no refusal.
TEST_F(HostileClientTest, IdleConnectionsAreCappedAndClosedAfterTheKeepAliveWait) {
    constexpr auto kIdleWait = 3s;  // the server's headTimeoutMs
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
              std::chrono::milliseconds(kIdleWait + 2s).count())
        << "ms until every idle connection was closed";
    EXPECT_EQ(Probe().first, 200);
}

// A client without the secret whose head has a line that is no header line
// (a bare LF, or CR CR LF) and then header lines without end, sent as fast as
// the server takes them, from several connections at once: each head is
// refused within the head deadline, and the heap grows by no more than a few
// MB per connection meanwhile.
TEST_F(HostileClientTest, AHeadWithAStrayLineEndIsRefusedWithinItsDeadlineAndBoundedInMemory) {
    StartWithShortTimes();
    ClientSecretFile secret;
    RestartRequiringTheSecret();
    constexpr int kConnections = 4;
    const std::string line = "X-Filler: " + std::string(8000, 'v') + "\r\n";
    for (const std::string stray : {"\n", "\r\r\n"}) {
        SCOPED_TRACE(stray == "\n" ? "bare LF" : "CR CR LF");
        const std::size_t heapBefore = pnc::test::HeapInUse();
        std::atomic<std::size_t> heapMost{heapBefore};
        std::atomic<bool> sending{true};
        std::thread watch([&] {
            while (sending) {
                const std::size_t now = pnc::test::HeapInUse();
                std::size_t most = heapMost;
                while (now > most && !heapMost.compare_exchange_weak(most, now)) {
                }
                std::this_thread::sleep_for(5ms);
            }
        });
        std::vector<std::thread> clients;
        std::vector<int> statuses(kConnections, 0);
        std::vector<std::chrono::milliseconds> took(kConnections);
        std::vector<std::size_t> sent(kConnections, 0);
        constexpr std::size_t kOffered = 256 * 1024 * 1024;
        for (int index = 0; index < kConnections; ++index) {
            clients.emplace_back([&, index] {
                const auto start = Clock::now();
                RawHttpClient client(m_garage->Port());
                client.Send("GET /garage/doors HTTP/1.1\r\nHost: x\r\n" + stray);
                while (sent[index] < kOffered && Clock::now() - start < 4 * kRequestTimeout && client.Send(line)) {
                    sent[index] += line.size();
                }
                bool closed = false;
                statuses[index] = RawHttpClient::Status(client.ReadUntilClosed(closed));
                took[index] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
                EXPECT_TRUE(closed);
            });
        }
        for (auto& client : clients) {
            client.join();
        }
        sending = false;
        watch.join();
        for (int index = 0; index < kConnections; ++index) {
            EXPECT_TRUE(statuses[index] == 431 || statuses[index] == 400) << statuses[index];
            EXPECT_LT(took[index].count(), (kHeadTimeout + 500ms).count()) << "ms until the head was refused";
            // What the kernel's socket buffers of both ends hold counts as
            // sent: up to about 10 MB on loopback, far below what a server
            // that reads on takes.
            EXPECT_LT(sent[index], kOffered / 16) << "bytes the server took";
        }
        EXPECT_LT(heapMost - heapBefore, kConnections * kHeapPerConnection) << "heap growth in bytes";
    }
    EXPECT_EQ(Probe().first, 200);
}

// An authorised request whose body has two lengths, a Content-Length and
// chunks, is refused before its body is read, however much body follows,
// whatever its method.
TEST_F(HostileClientTest, ARequestWithBothLengthsIsRefusedBeforeItsBodyIsRead) {
    StartWithShortTimes();
    ClientSecretFile secret;
    RestartRequiringTheSecret();
    // Chunks without end: a reader that takes the chunks finds nothing wrong.
    const std::string block = "ffff\r\n" + std::string(0xffff, 'a') + "\r\n";
    for (const char* method : {"DELETE", "PRI", "POST"}) {
        SCOPED_TRACE(method);
        const std::size_t heapBefore = pnc::test::HeapInUse();
        RawHttpClient client(m_garage->Port());
        client.Send(std::string(method) + " /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                    pnc::test::ClientAuthorization() +
                    "\r\nContent-Type: application/json\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n");
        std::size_t sent = 0;
        constexpr std::size_t kOffered = 256 * 1024 * 1024;
        const auto start = Clock::now();
        while (sent < kOffered && Clock::now() - start < 4 * kRequestTimeout && client.Send(block)) {
            sent += block.size();
        }
        const std::size_t heapGrowth = pnc::test::HeapInUse() - std::min(heapBefore, pnc::test::HeapInUse());
        bool closed = false;
        const int status = RawHttpClient::Status(client.ReadUntilClosed(closed));
        EXPECT_TRUE(status == 400 || status == 413) << status;
        EXPECT_TRUE(closed);
        EXPECT_LT(sent, kOffered / 16) << "bytes the server took";
        EXPECT_LT(heapGrowth, kHeapPerConnection) << "heap growth in bytes";
    }
    EXPECT_TRUE(m_garage->Doors()->GetElements().empty());
    EXPECT_EQ(Probe().first, 200);
}

// A failed accept never closes the port: short of memory or descriptors the
// server says so and tries again, and says when it accepts again; a
// connection lost before it was taken is passed over; a listening socket that
// went bad is said and replaced on the same port.
TEST_F(HostileClientTest, TheServerAcceptsAgainAfterAFailedAccept) {
    struct Case {
        const char* error;
        std::vector<std::string> said;
    };
    const std::string where = "Zorn server garage on 127.0.0.1:";
    const Case cases[] = {
        {"ENOBUFS", {": cannot accept connections: No buffer space available", ": accepting connections again"}},
        {"ECONNABORTED", {}},
        {"EBADF", {": the listening socket cannot be used (Bad file descriptor); listening anew", ": listening again"}},
        {"EMFILE", {": cannot accept connections: Too many open files", ": accepting connections again"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        ara::log::CaptureSink capture;
        // A server reads the setting as it starts.
        ::setenv("PNC_TEST_FAIL_ACCEPT", c.error, 1);
        m_garage.reset();
        m_garage = std::make_unique<GarageServer>();
        m_garage->Start();
        ::unsetenv("PNC_TEST_FAIL_ACCEPT");
        EXPECT_TRUE(zorn::test::WaitUntil([&] { return Probe().first == 200; }, 10s)) << "the port answers again";
        for (const auto& fragment : c.said) {
            EXPECT_TRUE(capture.ContainsFragment(where + std::to_string(m_garage->Port()) + fragment)) << fragment;
        }
        EXPECT_EQ(Probe().first, 200);
    }
}

// A deadline holds however steadily the bytes come: a head that keeps
// coming, and a body of tiny chunks sent faster than the server takes them,
// are answered 408 at their deadline.
TEST_F(HostileClientTest, TheDeadlinesHoldWhileBytesKeepComing) {
    StartWithShortTimes();
    m_etc.Write("garage_conf.json", R"({"port": 0, "headTimeoutMs": 300, "requestTimeoutMs": 300,
        "maxHeaderBytes": 16777216, "maxHeaderLines": 10000, "maxBodyBytes": 1073741824})");
    m_garage = std::make_unique<GarageServer>();
    m_garage->Start();
    struct Case {
        const char* name;
        std::string start;
        std::string more;
        std::chrono::milliseconds pause;
    };
    const Case cases[] = {
        {"a head a line at a time", "GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\n",
         "X-Filler: " + std::string(90, 'v') + "\r\n", 1ms},
        {"a body of tiny chunks",
         "POST /garage/blobs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + std::string(GarageServer::kBlobType) +
             "\r\nTransfer-Encoding: chunked\r\n\r\n",
         [] {
             std::string chunks;
             while (chunks.size() < 64 * 1024) {
                 chunks += "1\r\nx\r\n";
             }
             return chunks;
         }(),
         0ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        RawHttpClient client(m_garage->Port());
        client.Send(c.start);
        while (Clock::now() - start < 2s && client.Send(c.more)) {
            std::this_thread::sleep_for(c.pause);
        }
        bool closed = false;
        EXPECT_EQ(RawHttpClient::Status(client.ReadUntilClosed(closed)), 408);
        EXPECT_LT(Clock::now() - start, 1s) << "the deadline is 300 ms";
    }
    EXPECT_TRUE(m_garage->Blobs()->GetElements().empty());
    EXPECT_EQ(Probe().first, 200);
}

// A body is framed by the one coding the server applies, chunked, alone and
// last, or by its length: any other Transfer-Encoding is refused before the
// body is read (a coding the server does not apply 501, any other 400), and
// what the body holds is neither stored nor run as a further request.
TEST_F(HostileClientTest, TransferCodingsTheServerDoesNotApplyAreRefusedAndNothingIsStored) {
    StartWithShortTimes();  // the connection that was served ends after its keep-alive wait
    const std::string hidden = CreateDoorRequest("hidden");
    const std::string chunked = "7\r\npayload\r\n0\r\n\r\n";
    const std::string length = "Content-Length: " + std::to_string(chunked.size()) + "\r\n";
    auto cases = zorn::test::RefusedTransferCodings(length);
    // The one coding that is applied, with an empty element a list may hold.
    cases.push_back({"chunked with an empty element", "Transfer-Encoding: ,chunked\r\n", 200});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpClient client(m_garage->Port());
        client.Send("POST /garage/blobs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                    std::string(GarageServer::kBlobType) + "\r\n" + c.fields + "\r\n" + chunked + hidden);
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(closed, 3s);
        // A body framed as chunked is stored, and the request after it is
        // served: 201 twice.
        const int status = RawHttpClient::Status(answer);
        EXPECT_EQ(status, c.status == 200 ? 201 : c.status);
        EXPECT_EQ(pnc::test::CountOccurrences(answer, "HTTP/1.1 "), c.status == 200 ? 2u : 1u) << answer;
        EXPECT_TRUE(closed);
        if (c.status != 200) {
            EXPECT_TRUE(m_garage->Blobs()->GetElements().empty());
            EXPECT_FALSE(AnyDoorLabelled("hidden"));
        }
    }
}

// A field line folded onto the next one is refused, the secret among them:
// the server compares the secret exactly as it was sent, and no folded value
// is taken as another.
TEST_F(HostileClientTest, AFieldFoldedOntoTheNextLineIsRefused) {
    ClientSecretFile secret;
    RestartRequiringTheSecret();
    const std::string authorization = pnc::test::ClientAuthorization();
    const std::string token = authorization.substr(authorization.find(' ') + 1);
    const std::string body = R"({"name":"door","label":"folded"})";
    const std::string rest = "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body;
    const std::pair<const char*, std::string> cases[] = {
        {"the secret on a line of its own", "Authorization: Bearer\r\n\t" + token + "\r\n"},
        {"the secret after a blank", "Authorization: Bearer\r\n " + token + "\r\n"},
        {"another field", "Authorization: " + authorization + "\r\nX-Note: a\r\n b\r\n"},
    };
    for (const auto& [name, fields] : cases) {
        SCOPED_TRACE(name);
        RawHttpClient client(m_garage->Port());
        client.Send("POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + rest);
        bool closed = false;
        EXPECT_EQ(RawHttpClient::Status(client.ReadUntilClosed(closed)), 400);
        EXPECT_TRUE(closed);
    }
    EXPECT_FALSE(AnyDoorLabelled("folded"));
    EXPECT_EQ(Probe().first, 200);
}

// A client that sends its whole request before it reads the answer, as
// simple clients do, reads the refusal of a request the server refused
// before its body: the server takes what still comes (within bounds) before
// it closes, rather than reset the connection under the client's writes.
TEST_F(HostileClientTest, AClientThatSendsItsWholeBodyFirstReadsTheRefusal) {
    const std::string body(768 * 1024, 'b');
    const auto sendWholeThenRead = [&] {
        RawHttpClient client(m_garage->Port(), kSmallSocketBuffer);
        EXPECT_TRUE(client.Send("POST /garage/blobs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                                std::string(GarageServer::kBlobType) + "\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body))
            << "the server reset the connection under the client's writes";
        bool closed = false;
        return RawHttpClient::Status(client.ReadUntilClosed(closed));
    };
    EXPECT_EQ(sendWholeThenRead(), 413) << "a body over the cap";
    ClientSecretFile secret;
    RestartRequiringTheSecret();
    EXPECT_EQ(sendWholeThenRead(), 401) << "a request without the secret";
    EXPECT_TRUE(m_garage->Blobs()->GetElements().empty());
}

}  // namespace
