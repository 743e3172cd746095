// The caps of a request's head and body on the server and of an answer's head
// and body on the client, each at every value its configuration accepts (its
// least, 16384, its default, 65536, 131072 and its most), against a peer that
// sends one long field, fields without end, a head without end, a long
// trailer, trailers without end or a body over the cap: refused or dropped,
// the memory of each connection within the cap and one read, the process
// serving on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/zorn/client/events/EventStreamParser.h"
#include "platform/zorn/client/http/AnswerReader.h"
#include "platform/zorn/client/http/ClientSocket.h"
#include "platform/zorn/client/rest/ClientConfiguration.h"
#include "platform/zorn/server/http/ServerConfiguration.h"
#include "tests/common/HeapPeak.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/platform/zorn/support/RawHttpClient.h"

namespace {

using namespace std::chrono_literals;
using ara::rest::ClientConfiguration;
using pnc::test::HeapPeak;
using pnc::test::ScratchEtcDir;
using zorn::detail::AnswerReader;
using zorn::detail::ServerConfiguration;
using zorn::test::GarageServer;
using zorn::test::RawHttpClient;
using Clock = std::chrono::steady_clock;

// What one read of the server or of the client takes at most.
constexpr std::size_t kOneRead = 16 * 1024;
// What a connection holds besides the bytes that wait for its parser: its
// reader, parser and place, a piece of a body on its way, and its thread
// (whose thread-local storage is on the heap too).
constexpr std::size_t kConnectionItself = 64 * 1024;
// A field longer than Beast's fields hold.
constexpr std::size_t kLongField = 70000;
// Bytes a peer sends at most; far beyond every cap but the largest.
constexpr std::size_t kOffered = 64 * 1024 * 1024;

// The values a cap is tried at: its least, 16384, its default, 65536, 131072
// and its most, those that it accepts.
template <class Accepted>
std::vector<std::size_t> TriedValues(Accepted accepted, std::size_t fallback) {
    std::set<std::size_t> values;
    for (const std::int64_t value : {accepted.least, std::int64_t{16384}, static_cast<std::int64_t>(fallback),
                                     std::int64_t{65536}, std::int64_t{131072}, accepted.most}) {
        if (value >= accepted.least && value <= accepted.most) {
            values.insert(static_cast<std::size_t>(value));
        }
    }
    return {values.begin(), values.end()};
}

std::string Repeated(const std::string& unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) {
        text += unit;
    }
    return text;
}

// What a hostile peer sends: `start`, then `unit` again and again while the
// other side takes it (nothing more when it is empty).
struct Onslaught {
    std::string start;
    std::string unit;
};

// ---------------------------------------------------------------------------
// The server

struct ServerCase {
    const char* key;
    std::size_t value;
};

struct ServerAttack {
    const char* name;
    std::function<Onslaught(const ServerConfiguration&)> make;
    // Whether what waits for the parser is a line past the head.
    bool pastTheHead;
};

const std::string kGetHead = "GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\n";
const std::string kChunkedCreation =
    "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
    "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n";

const std::vector<ServerAttack>& ServerAttacks() {
    static const std::vector<ServerAttack> attacks{
        {"one long field",
         [](const ServerConfiguration& caps) {
             const std::size_t length = std::max(kLongField, caps.maxLineBytes + 1);
             return Onslaught{kGetHead + "X-Long: " + std::string(length, 'v') + "\r\n\r\n", ""};
         },
         false},
        {"tiny fields without end", [](const ServerConfiguration&) { return Onslaught{kGetHead, Repeated("a:\r\n", 4096)}; },
         false},
        {"a head without end",
         [](const ServerConfiguration&) {
             return Onslaught{kGetHead, Repeated("X-Filler: " + std::string(100, 'v') + "\r\n", 4096)};
         },
         false},
        {"a long trailer",
         [](const ServerConfiguration& caps) {
             const std::size_t length = std::max(kLongField, caps.maxLineBytes + 1);
             return Onslaught{kChunkedCreation + "X-Trailer: " + std::string(length, 't') + "\r\n\r\n", ""};
         },
         true},
        {"trailer lines without end",
         [](const ServerConfiguration&) {
             return Onslaught{kChunkedCreation, Repeated("X-Trailer: " + std::string(100, 't') + "\r\n", 4096)};
         },
         true},
    };
    return attacks;
}

struct Assault {
    int status = 0;
    std::chrono::milliseconds took{0};
};

// One connection that sends the onslaught while the server takes it, then
// reads until the server closes.
Assault Assail(int port, const Onslaught& onslaught) {
    const auto start = Clock::now();
    RawHttpClient client(port);
    if (client.Send(onslaught.start) && !onslaught.unit.empty()) {
        for (std::size_t sent = 0; sent < kOffered && client.Send(onslaught.unit); sent += onslaught.unit.size()) {
        }
    }
    bool closed = false;
    Assault assault;
    assault.status = RawHttpClient::Status(client.ReadUntilClosed(closed));
    assault.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return assault;
}

class ServerCapRangeTest : public ::testing::Test {
protected:
    static constexpr int kConnections = 4;
    static constexpr auto kHeadTimeout = 2000ms;

    // The garage with the default caps but `key` at `value`.
    void Restart(const ServerCase& row) {
        m_garage.reset();
        m_etc.Write("garage_conf.json", R"({"port": 0, "threads": 8, "headTimeoutMs": )" +
                                            std::to_string(kHeadTimeout.count()) + R"(, ")" + row.key +
                                            R"(": )" + std::to_string(row.value) + "}");
        m_garage = std::make_unique<GarageServer>();
        m_garage->Start();
    }

    // A GET of one field, within every field cap.
    int Probe() const {
        RawHttpClient client(m_garage->Port());
        client.Send("GET /garage/doors HTTP/1.1\r\nConnection: close\r\n\r\n");
        bool closed = false;
        return RawHttpClient::Status(client.ReadUntilClosed(closed));
    }

    ScratchEtcDir m_etc;
    std::unique_ptr<GarageServer> m_garage;
};

TEST_F(ServerCapRangeTest, EachHeadCapHoldsAtEveryValueItAccepts) {
    std::vector<ServerCase> rows;
    const ServerConfiguration defaults;
    for (const auto value : TriedValues(ServerConfiguration::kHeaderBytesAccepted, defaults.maxHeaderBytes)) {
        rows.push_back({"maxHeaderBytes", value});
    }
    for (const auto value : TriedValues(ServerConfiguration::kLineBytesAccepted, defaults.maxLineBytes)) {
        rows.push_back({"maxLineBytes", value});
    }
    for (const auto value : TriedValues(ServerConfiguration::kHeaderLinesAccepted, defaults.maxHeaderLines)) {
        rows.push_back({"maxHeaderLines", value});
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + std::to_string(row.value));
        Restart(row);
        const auto caps = ServerConfiguration::Load("garage_conf.json");
        for (const auto& attack : ServerAttacks()) {
            SCOPED_TRACE(attack.name);
            const Onslaught onslaught = attack.make(caps);
            std::vector<Assault> assaults(kConnections);
            HeapPeak heap;
            std::vector<std::thread> clients;
            for (auto& assault : assaults) {
                clients.emplace_back([&] { assault = Assail(m_garage->Port(), onslaught); });
            }
            for (auto& client : clients) {
                client.join();
            }
            // Past the head: the last chunk's size line and the trailer
            // section.
            const std::size_t waiting = attack.pastTheHead
                                            ? kChunkedCreation.size() + caps.maxLineBytes + 2 + caps.maxHeaderBytes
                                            : caps.maxHeaderBytes;
            EXPECT_LE(heap.Growth(), kConnections * (waiting + kOneRead + kConnectionItself)) << "heap growth in bytes";
            // Past the head, only the request's deadline bounds the time.
            const auto deadline = attack.pastTheHead ? caps.requestTimeout : kHeadTimeout;
            for (const auto& assault : assaults) {
                EXPECT_TRUE(assault.status == 400 || assault.status == 431) << assault.status;
                EXPECT_LT(assault.took, deadline) << "ms until the refusal";
            }
        }
        EXPECT_EQ(Probe(), 200);
        EXPECT_TRUE(m_garage->Doors()->GetElements().empty());
    }
}

// A body framed to be one byte over the body cap, by its length or by its
// one chunk's size.
std::vector<std::string> FramingsOver(std::size_t cap) {
    std::ostringstream chunkSize;
    chunkSize << std::hex << cap + 1;
    return {"Content-Length: " + std::to_string(cap + 1) + "\r\n\r\n",
            "Transfer-Encoding: chunked\r\n\r\n" + chunkSize.str() + "\r\n"};
}

// The body cap at every value it accepts: a body announced one byte over it
// is refused before any of it comes, costing no memory of its size, and a
// body of the cap itself is stored (up to the default, beyond which sending
// it would make the test slow).
TEST_F(ServerCapRangeTest, TheBodyCapHoldsAtEveryValueItAccepts) {
    const ServerConfiguration defaults;
    const std::string post = "POST /garage/blobs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                             std::string(GarageServer::kBlobType) + "\r\n";
    for (const auto value : TriedValues(ServerConfiguration::kBodyBytesAccepted, defaults.maxBodyBytes)) {
        SCOPED_TRACE("maxBodyBytes " + std::to_string(value));
        Restart({"maxBodyBytes", value});
        for (const auto& framing : FramingsOver(value)) {
            SCOPED_TRACE(framing);
            const Onslaught onslaught{post + framing, ""};
            HeapPeak heap;
            const Assault assault = Assail(m_garage->Port(), onslaught);
            EXPECT_EQ(assault.status, 413);
            EXPECT_LT(assault.took, kHeadTimeout) << "ms until the refusal";
            EXPECT_LE(heap.Growth(), onslaught.start.size() + kOneRead + kConnectionItself) << "heap growth in bytes";
        }
        const bool sent = value <= defaults.maxBodyBytes;
        if (sent) {
            EXPECT_EQ(Assail(m_garage->Port(),
                             {post + "Content-Length: " + std::to_string(value) + "\r\nConnection: close\r\n\r\n" +
                                  std::string(value, 'b'),
                              ""})
                          .status,
                      201)
                << "a body of the cap itself";
        }
        EXPECT_EQ(m_garage->Blobs()->GetElements().size(), sent ? 1u : 0u);
    }
}

// Connections at once, each sending a head of tiny fields without end as
// fast as the server takes it, until the server ends it; the status each was
// answered with (0 for none).
std::vector<int> Flood(int port, std::size_t connections) {
    struct Link {
        int socket = -1;
        std::string answer;
        std::size_t sent = 0;
        bool sending = true;
        bool open = true;
    };
    const std::string head = kGetHead;
    const std::string fields = Repeated("a:\r\n", 4096);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<Link> links(connections);
    for (auto& link : links) {
        link.socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Under way once the socket is writable.
        ::connect(link.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    std::size_t open = connections;
    for (const auto deadline = Clock::now() + 30s; open > 0 && Clock::now() < deadline;) {
        std::vector<pollfd> ready;
        for (const auto& link : links) {
            ready.push_back({link.open ? link.socket : -1, static_cast<short>(POLLIN | (link.sending ? POLLOUT : 0)), 0});
        }
        if (::poll(ready.data(), ready.size(), 100) <= 0) {
            continue;
        }
        for (std::size_t index = 0; index < links.size(); ++index) {
            Link& link = links[index];
            if ((ready[index].revents & POLLOUT) != 0 && link.sending) {
                const bool inHead = link.sent < head.size();
                const std::string& text = inHead ? head : fields;
                const std::size_t at = inHead ? link.sent : (link.sent - head.size()) % fields.size();
                const ssize_t written = ::send(link.socket, text.data() + at, text.size() - at, MSG_NOSIGNAL);
                if (written > 0) {
                    link.sent += static_cast<std::size_t>(written);
                } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    link.sending = false;
                }
                link.sending = link.sending && link.sent < kOffered;
            }
            if ((ready[index].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[4096];
                const ssize_t received = ::recv(link.socket, buffer, sizeof buffer, 0);
                if (received > 0) {
                    link.answer.append(buffer, static_cast<std::size_t>(received));
                } else if (received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    link.open = false;
                    --open;
                }
            }
        }
    }
    std::vector<int> statuses;
    for (const auto& link : links) {
        ::close(link.socket);
        statuses.push_back(link.open ? -1 : RawHttpClient::Status(link.answer));
    }
    return statuses;
}

// Many more connections than the server holds at once, each with a head of
// tiny fields without end, at the default caps: each is refused as its
// field count passes the cap, and what they hold together stays within what
// the open connections may hold.
TEST_F(ServerCapRangeTest, ManyConnectionsOfTinyFieldsHoldNoMoreThanTheirCaps) {
    m_etc.Write("garage_conf.json", R"({"port": 0})");
    m_garage = std::make_unique<GarageServer>();
    m_garage->Start();
    const auto caps = ServerConfiguration::Load("garage_conf.json");
    HeapPeak heap;
    const auto statuses = Flood(m_garage->Port(), 500);
    EXPECT_LE(heap.Growth(), caps.maxConnections * (caps.maxHeaderBytes + kOneRead + kConnectionItself))
        << "heap growth in bytes";
    for (const int status : statuses) {
        // A connection beyond the cap takes the place of an older one, which
        // is answered 503.
        EXPECT_TRUE(status == 431 || status == 503) << status;
    }
    EXPECT_EQ(Probe(), 200);
}

// ---------------------------------------------------------------------------
// The client

struct ClientAttack {
    const char* name;
    std::function<Onslaught(const ClientConfiguration&)> make;
    // The failure, or "" when the answer is read whole.
    std::function<std::string(const ClientConfiguration&, AnswerReader::Kind)> failure;
    // What waits for the parser: the head, or a line of the body.
    bool pastTheHead;
};

std::string HeadOverCap(const ClientConfiguration& caps, AnswerReader::Kind) {
    return "header block over " + std::to_string(caps.maxHeaderBytes) + " bytes";
}

const std::string kOkHead = "HTTP/1.1 200 OK\r\n";
const std::string kChunkedAnswer = kOkHead + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n";

const std::vector<ClientAttack>& ClientAttacks() {
    static const std::vector<ClientAttack> attacks{
        {"one long field",
         [](const ClientConfiguration&) {
             return Onslaught{kOkHead + "X-Long: " + std::string(kLongField, 'v') + "\r\nContent-Length: 2\r\n\r\n{}",
                              ""};
         },
         [](const ClientConfiguration& caps, AnswerReader::Kind kind) {
             return caps.maxHeaderBytes > kLongField + 100 ? std::string() : HeadOverCap(caps, kind);
         },
         false},
        {"tiny fields without end",
         [](const ClientConfiguration&) { return Onslaught{kOkHead, Repeated("a:b\r\n", 4096)}; }, HeadOverCap, false},
        {"a head without end",
         [](const ClientConfiguration&) {
             return Onslaught{kOkHead, Repeated("X-Filler: " + std::string(100, 'v') + "\r\n", 4096)};
         },
         HeadOverCap, false},
        {"interim answers without end",
         [](const ClientConfiguration&) { return Onslaught{"", Repeated("HTTP/1.1 100 C\r\n\r\n", 4096)}; },
         HeadOverCap, false},
        {"a long trailer",
         [](const ClientConfiguration&) {
             return Onslaught{kChunkedAnswer + "X-Trailer: " + std::string(kLongField, 't') + "\r\n\r\n", ""};
         },
         [](const ClientConfiguration&, AnswerReader::Kind) { return std::string(); }, true},
        {"a trailer without end",
         [](const ClientConfiguration&) { return Onslaught{kChunkedAnswer + "X-Trailer: ", std::string(4096, 't')}; },
         [](const ClientConfiguration& caps, AnswerReader::Kind kind) {
             return std::string(kind == AnswerReader::Kind::kAnswer ? "body" : "line") + " over " +
                    std::to_string(caps.maxAnswerBytes) + " bytes";
         },
         true},
    };
    return attacks;
}

// Reads the answer that a peer on the other end of a socket pair sends as
// the onslaught; the failure, or "" once it was read whole.
std::string ReadAnswer(const ClientConfiguration& configuration, AnswerReader::Kind kind,
                       const Onslaught& onslaught) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw std::runtime_error("no socket pair");
    }
    std::thread peer([&] {
        const auto send = [&](const std::string& bytes) {
            for (std::size_t sent = 0; sent < bytes.size();) {
                const ssize_t written = ::send(pair[1], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (written <= 0) {
                    return false;
                }
                sent += static_cast<std::size_t>(written);
            }
            return true;
        };
        if (send(onslaught.start) && !onslaught.unit.empty()) {
            for (std::size_t sent = 0; sent < kOffered && send(onslaught.unit); sent += onslaught.unit.size()) {
            }
        }
        ::shutdown(pair[1], SHUT_WR);
    });
    std::string failure;
    {
        zorn::detail::ClientSocket socket(pair[0]);
        AnswerReader reader(socket, configuration, kind);
        zorn::detail::EventStreamParser events(configuration.maxAnswerBytes);
        if (reader.ReadHead()) {
            reader.ReadBody([&](const char* data, std::size_t size) {
                if (kind == AnswerReader::Kind::kEventStream) {
                    (void)events.Feed(data, size);
                }
                return true;
            });
        }
        failure = reader.Failure();
    }
    // The reader's socket is closed: the peer's sends fail.
    peer.join();
    ::close(pair[1]);
    return failure;
}

TEST(ClientCapRangeTest, TheHeadCapOfAnAnswerHoldsAtEveryValueItAccepts) {
    const ClientConfiguration defaults;
    for (const auto value : TriedValues(ClientConfiguration::kHeaderBytesAccepted, defaults.maxHeaderBytes)) {
        SCOPED_TRACE("maxHeaderBytes " + std::to_string(value));
        ClientConfiguration configuration;
        configuration.maxHeaderBytes = value;
        configuration.answerTimeout = 5s;
        for (const auto& attack : ClientAttacks()) {
            SCOPED_TRACE(attack.name);
            const Onslaught onslaught = attack.make(configuration);
            for (const auto kind : {AnswerReader::Kind::kAnswer, AnswerReader::Kind::kEventStream}) {
                SCOPED_TRACE(kind == AnswerReader::Kind::kAnswer ? "answer" : "event stream");
                HeapPeak heap;
                const auto start = Clock::now();
                EXPECT_EQ(ReadAnswer(configuration, kind, onslaught), attack.failure(configuration, kind));
                EXPECT_LT(Clock::now() - start, configuration.answerTimeout) << "the cap, not the deadline, ended it";
                // A framing line of the body grows its buffer by doubling
                // (its cap may be 1 GiB): half of it again while it is copied.
                const std::size_t waiting = attack.pastTheHead
                                                ? configuration.maxAnswerBytes + configuration.maxAnswerBytes / 2
                                                : configuration.maxHeaderBytes;
                EXPECT_LE(heap.Growth(), waiting + kOneRead + kConnectionItself) << "heap growth in bytes";
            }
        }
    }
}

// The body cap of an answer at every value it accepts: an answer announced
// one byte over it is dropped before any of its body comes, costing no
// memory of its size, and an answer of the cap itself is read whole (up to
// the default, beyond which sending it would make the test slow).
TEST(ClientCapRangeTest, TheBodyCapOfAnAnswerHoldsAtEveryValueItAccepts) {
    const ClientConfiguration defaults;
    for (const auto value : TriedValues(ClientConfiguration::kAnswerBytesAccepted, defaults.maxAnswerBytes)) {
        SCOPED_TRACE("maxAnswerBytes " + std::to_string(value));
        ClientConfiguration configuration;
        configuration.maxAnswerBytes = value;
        configuration.answerTimeout = 5s;
        for (const auto& framing : FramingsOver(value)) {
            SCOPED_TRACE(framing);
            const Onslaught onslaught{kOkHead + framing, ""};
            HeapPeak heap;
            const auto start = Clock::now();
            EXPECT_EQ(ReadAnswer(configuration, AnswerReader::Kind::kAnswer, onslaught),
                      "body over " + std::to_string(value) + " bytes");
            EXPECT_LT(Clock::now() - start, configuration.answerTimeout) << "the cap, not the deadline, ended it";
            EXPECT_LE(heap.Growth(), onslaught.start.size() + kOneRead + kConnectionItself) << "heap growth in bytes";
        }
        if (value <= defaults.maxAnswerBytes) {
            EXPECT_EQ(ReadAnswer(configuration, AnswerReader::Kind::kAnswer,
                                 {kOkHead + "Content-Length: " + std::to_string(value) + "\r\n\r\n" +
                                      std::string(value, 'b'),
                                  ""}),
                      "")
                << "an answer of the cap itself";
        }
    }
}

}  // namespace
