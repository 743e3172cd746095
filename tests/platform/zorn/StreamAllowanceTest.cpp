#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/zorn/client/budget/ReadBudget.h"
#include "platform/zorn/client/budget/StreamAllowance.h"
#include "platform/zorn/client/http/AnswerReader.h"
#include "platform/zorn/client/http/ClientSocket.h"
#include "platform/zorn/client/rest/ClientConfiguration.h"
#include "tests/common/HttpChunk.h"

namespace {

using pnc::test::HttpChunk;
using zorn::detail::AnswerReader;
using zorn::detail::ReadAllowance;
using zorn::detail::ReadBudget;
using zorn::detail::StreamAllowance;

constexpr std::size_t kOverdraft = 5000;

// A share of 20,000 units that grows back at a unit a second: nothing grows
// back while a case runs.
StreamAllowance Allowance() {
    return StreamAllowance(std::make_shared<ReadBudget>(1, 64 * 20000), kOverdraft);
}

TEST(StreamAllowance, AConnectionThatOpensReadsSmallPiecesAndOwesNoMoreThanItsOverdraft) {
    auto allowance = Allowance();
    allowance.Opening();
    // The connection took its units: 15,904 are left.
    EXPECT_EQ(allowance.Room(16384), StreamAllowance::kOpeningPiece);
    EXPECT_EQ(allowance.Room(100), 100u);
    EXPECT_TRUE(allowance.Took(15904));
    EXPECT_TRUE(allowance.Took(kOverdraft));
    EXPECT_FALSE(allowance.IsOver());
    EXPECT_FALSE(allowance.Took(1));
    EXPECT_TRUE(allowance.IsOver());
    EXPECT_FALSE(allowance.IsOpen());
    EXPECT_GT(allowance.UntilRepaid(), std::chrono::seconds(5000));
}

TEST(StreamAllowance, AnOpenStreamTakesNoMoreThanItsShareHolds) {
    struct Case {
        const char* name;
        // Bytes taken before the first event; the room of a receive after
        // it, and what it takes.
        std::size_t opening;
        std::size_t room;
        std::size_t open;
        bool over;
    };
    // 15,904 units after the connection, 4,096 of them for the first event.
    const std::vector<Case> cases{
        {"what the share holds", 800, 11008, 11008, false},
        {"a byte more", 800, 11008, 11009, true},
        {"after an opening that owed", 16004, 1, 1, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto allowance = Allowance();
        allowance.Opening();
        EXPECT_TRUE(allowance.Took(entry.opening));
        // The first event is always handed on, and opens the connection.
        EXPECT_TRUE(allowance.TakeEvent());
        EXPECT_TRUE(allowance.IsOpen());
        EXPECT_EQ(allowance.Room(100000), entry.room);
        EXPECT_EQ(allowance.Took(entry.open), !entry.over);
        EXPECT_EQ(allowance.IsOver(), entry.over);
        allowance.Opening();
        EXPECT_FALSE(allowance.IsOver());
    }
}

TEST(StreamAllowance, AnOpenStreamHandsOnNoEventItsShareDoesNotCover) {
    auto allowance = Allowance();
    allowance.Opening();
    EXPECT_TRUE(allowance.Took(15904 - 2 * StreamAllowance::kEventUnits));
    EXPECT_TRUE(allowance.TakeEvent());
    EXPECT_TRUE(allowance.TakeEvent());
    EXPECT_FALSE(allowance.IsOver());
    EXPECT_FALSE(allowance.TakeEvent());
    EXPECT_TRUE(allowance.IsOver());
}

// A plain read of the state is paid from what the share grew back since the
// stream began to read the state so: it never deepens what the share owes.
TEST(StreamAllowance, APlainReadOfTheStateIsPaidFromWhatTheShareGrewBack) {
    // A lone share that grows back 100,000 units a second.
    StreamAllowance allowance(std::make_shared<ReadBudget>(100000, 64 * 20000), kOverdraft);
    allowance.Opening();
    allowance.Took(20000);
    allowance.ReadStateFromGrowth();
    // It would take 87 ms to grow back.
    EXPECT_FALSE(allowance.CoversAStateRead());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(allowance.CoversAStateRead());
    // What grew back before does not count once the reads begin anew.
    allowance.ReadStateFromGrowth();
    EXPECT_FALSE(allowance.CoversAStateRead());
}

// Counts what a reader receives, and refuses beyond `most`; each receive
// takes at most `piece`.
class CountingAllowance : public ReadAllowance {
public:
    CountingAllowance(std::size_t piece, std::size_t most) : m_piece(piece), m_most(most) {}
    std::size_t Room(std::size_t wanted) override { return std::min(wanted, m_piece); }
    bool Took(std::size_t bytes) override {
        m_taken += bytes;
        return m_taken <= m_most;
    }
    std::size_t Taken() const { return m_taken; }

private:
    const std::size_t m_piece;
    const std::size_t m_most;
    std::size_t m_taken = 0;
};

// Reads the event stream a peer sends through a socket pair; the bytes the
// reader's allowance counted, and its failure.
std::pair<std::size_t, std::string> ReadStream(const std::string& bytes, CountingAllowance& allowance) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw std::runtime_error("no socket pair");
    }
    std::thread peer([&] {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t written = ::send(pair[1], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (written <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(written);
        }
        ::shutdown(pair[1], SHUT_WR);
    });
    std::string failure;
    {
        const ara::rest::ClientConfiguration configuration;
        zorn::detail::ClientSocket socket(pair[0]);
        AnswerReader reader(socket, configuration, AnswerReader::Kind::kEventStream, &allowance);
        if (reader.ReadHead()) {
            reader.ReadBody([](const char*, std::size_t) { return true; });
        }
        failure = reader.Failure();
    }
    peer.join();
    ::close(pair[1]);
    return {allowance.Taken(), failure};
}

// Every byte a stream's reader receives counts, whatever part of the answer
// it is: interim answers, the head, chunk-size lines with their extensions,
// trailers, comments and events.
TEST(StreamAllowance, EveryByteTheReaderReceivesCounts) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
    const std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string event = "event: update\ndata: {\"a\": 1}\n\n";
    const std::vector<std::pair<const char*, std::string>> cases{
        {"events to the end", head + "\r\n" + event + ":\n\n" + event},
        {"interim answers first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n" + head + "\r\n" + event},
        {"chunks with extensions and a trailer",
         chunked + HttpChunk(event, "ext=" + std::string(40000, 'e')) + HttpChunk(":\n\n", "a=b;c=\"d\"") +
             "0;last=" + std::string(3000, 'x') + "\r\nX-Trailer: " + std::string(2000, 't') + "\r\n\r\n"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{512}, std::size_t{16384}}) {
            SCOPED_TRACE(piece);
            CountingAllowance allowance(piece, bytes.size());
            const auto [taken, failure] = ReadStream(bytes, allowance);
            EXPECT_EQ(taken, bytes.size());
            EXPECT_EQ(failure, "");
        }
    }
}

// A reader whose allowance refuses stops at once, however much more the
// peer sends.
TEST(StreamAllowance, AReaderStopsWhereItsAllowanceRefuses) {
    const std::string bytes =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n" +
        std::string(1000000, '0');
    CountingAllowance allowance(512, 4000);
    const auto [taken, failure] = ReadStream(bytes, allowance);
    EXPECT_GT(taken, 4000u);
    EXPECT_LE(taken, 4000u + 512u);
    EXPECT_EQ(failure, "more sent than the client reads");
}

}  // namespace
