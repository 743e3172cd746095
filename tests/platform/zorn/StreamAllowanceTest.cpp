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
// What handing an event on costs in these cases: 4,096 units.
constexpr auto kEventCpuTime = 4096 * StreamAllowance::kCpuTimePerUnit;

// A share of 20,000 units that grows back at a unit a second: nothing grows
// back while a case runs.
StreamAllowance Allowance() {
    return StreamAllowance(std::make_shared<ReadBudget>(1, 64 * 20000), kOverdraft);
}

// A connection that opens reads a piece first, then pieces as large as what
// it read so far, never much beyond what is left above its overdraft: a
// piece at most.
TEST(StreamAllowance, AConnectionThatOpensReadsPiecesAsLargeAsWhatItReadAndOwesNoMoreThanItsOverdraft) {
    auto allowance = Allowance();
    allowance.Opening();
    // The connection took its units: 15,904 are left, 20,904 above the
    // overdraft.
    EXPECT_EQ(allowance.Room(16384), StreamAllowance::kOpeningPiece);
    EXPECT_EQ(allowance.Room(100), 100u);
    struct Step {
        std::size_t took;
        std::size_t room;
    };
    for (const auto& [took, room] : {Step{100, StreamAllowance::kOpeningPiece}, Step{412, 512}, Step{300, 812},
                                     Step{10000, 10092}, Step{9992, StreamAllowance::kOpeningPiece}}) {
        SCOPED_TRACE(took);
        EXPECT_TRUE(allowance.Took(took));
        EXPECT_EQ(allowance.Room(16384), room);
    }
    EXPECT_TRUE(allowance.Took(100));
    EXPECT_FALSE(allowance.IsOver());
    EXPECT_FALSE(allowance.Took(1));
    EXPECT_TRUE(allowance.IsOver());
    EXPECT_FALSE(allowance.IsOpen());
    EXPECT_GT(allowance.UntilRepaid(), std::chrono::seconds(5000));
}

// A connection costs what making it and reading its answer's head took the
// stream's thread, at least 4,096 units.
TEST(StreamAllowance, AConnectionCostsWhatMakingItTookAtLeastItsUnits) {
    struct Case {
        std::size_t took;
        std::size_t costs;
    };
    for (const auto& entry : std::vector<Case>{{1000, 4096}, {4096, 4096}, {6000, 6000}}) {
        SCOPED_TRACE(entry.took);
        auto allowance = Allowance();
        allowance.Opening();
        allowance.Connected(entry.took * StreamAllowance::kCpuTimePerUnit);
        EXPECT_TRUE(allowance.Took(20000 - entry.costs + kOverdraft));
        EXPECT_FALSE(allowance.Took(1));
    }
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
        // A receive takes a piece however little the share holds: a peer
        // that floods is over it at once, not read at the rate it grows back.
        {"a flood when little is left", 11700, StreamAllowance::kOpeningPiece, StreamAllowance::kOpeningPiece, true},
        // A piece beyond what it owed, for an update that follows the first event at once.
        {"after an opening that owed", 16004, StreamAllowance::kOpeningPiece, StreamAllowance::kOpeningPiece, false},
        {"a byte more after an opening that owed", 16004, StreamAllowance::kOpeningPiece,
         StreamAllowance::kOpeningPiece + 1, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto allowance = Allowance();
        allowance.Opening();
        EXPECT_TRUE(allowance.Took(entry.opening));
        // The first event is always handed on, and opens the connection.
        EXPECT_TRUE(allowance.MayTakeEvent());
        allowance.TookEvent(kEventCpuTime);
        EXPECT_TRUE(allowance.IsOpen());
        EXPECT_EQ(allowance.Room(100000), entry.room);
        EXPECT_EQ(allowance.Took(entry.open), !entry.over);
        EXPECT_EQ(allowance.IsOver(), entry.over);
        allowance.Opening();
        EXPECT_FALSE(allowance.IsOver());
    }
}

// An event costs what handing it on took, and an open stream hands on no
// event once its share holds nothing.
TEST(StreamAllowance, AnOpenStreamHandsOnNoEventItsShareDoesNotCover) {
    auto allowance = Allowance();
    allowance.Opening();
    EXPECT_TRUE(allowance.Took(15904 - 2 * 4096));
    EXPECT_TRUE(allowance.MayTakeEvent());
    allowance.TookEvent(kEventCpuTime);
    EXPECT_TRUE(allowance.MayTakeEvent());
    allowance.TookEvent(kEventCpuTime);
    EXPECT_FALSE(allowance.IsOver());
    EXPECT_EQ(allowance.Room(16384), StreamAllowance::kOpeningPiece);
    EXPECT_FALSE(allowance.MayTakeEvent());
    EXPECT_TRUE(allowance.IsOver());
}

// Handing an event on may cost more than an open stream's share holds (the
// mode a peer changed goes through the whole process): the share then owes
// that, as after an opening, up to the overdraft, and the stream is over
// only beyond it, or when it sends more before its share grew anything back.
TEST(StreamAllowance, AnEventThatCostsMoreThanTheShareHoldsLeavesItOwingUpToTheOverdraft) {
    struct Case {
        const char* name;
        // What handing the second event on costs, in units; 11,008 are left.
        std::size_t cost;
        bool over;
    };
    const std::vector<Case> cases{
        {"owing less than the overdraft", 11008 + 4000, false},
        {"owing the overdraft", 11008 + kOverdraft, false},
        {"owing a unit more", 11008 + kOverdraft + 1, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto allowance = Allowance();
        allowance.Opening();
        EXPECT_TRUE(allowance.Took(800));
        allowance.TookEvent(kEventCpuTime);
        ASSERT_TRUE(allowance.MayTakeEvent());
        allowance.TookEvent(entry.cost * StreamAllowance::kCpuTimePerUnit);
        EXPECT_EQ(allowance.IsOver(), entry.over);
        // Nothing grew back: the stream may read a byte, which makes it over,
        // and take no event.
        EXPECT_EQ(allowance.Room(16384), StreamAllowance::kOpeningPiece);
        EXPECT_FALSE(allowance.MayTakeEvent());
        EXPECT_TRUE(allowance.IsOver());
    }
}

// A stream that opened owing follows its peer with what its share grows
// back, owing no more than it did as it opened; once the share repaid that,
// it owes nothing again.
TEST(StreamAllowance, AStreamThatOpenedOwingReadsWhatItsShareGrowsBack) {
    // A lone share that grows back 100,000 units a second.
    StreamAllowance allowance(std::make_shared<ReadBudget>(100000, 64 * 20000), 50000);
    allowance.Opening();
    EXPECT_TRUE(allowance.Took(30000));
    allowance.TookEvent(kEventCpuTime);
    ASSERT_TRUE(allowance.IsOpen());
    // It owes about 18,000 units, and may owe no more.
    EXPECT_LE(allowance.Room(100000), 1000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t grown = allowance.Room(100000);
    EXPECT_GE(grown, 4000u);
    EXPECT_TRUE(allowance.Took(grown));
    EXPECT_FALSE(allowance.Took(15000));
    EXPECT_TRUE(allowance.IsOver());
    // Repaid, it may take what it holds and no more.
    allowance.Opening();
    allowance.TookEvent(kEventCpuTime);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::size_t held = allowance.Room(100000);
    EXPECT_TRUE(allowance.Took(held));
    EXPECT_FALSE(allowance.Took(15000));
}

// A stream that opened owing takes an update that follows its first event
// at once, before its share grew anything back, as an ordinary peer sends
// one after a flood; a peer that sends more finds it over its share.
TEST(StreamAllowance, AStreamThatOpenedOwingTakesAnUpdateThatFollowsItsFirstEventAtOnce) {
    struct Case {
        const char* name;
        // What the opening read beyond the share's 20,000 units: what the share owes once open.
        std::size_t opening;
        std::size_t update;
        bool over;
    };
    for (const auto& entry : {Case{"owing a little", 1000, 180, false},
                              Case{"owing a little, nearly a piece", 1000, StreamAllowance::kOpeningPiece - 12, false},
                              Case{"owing a little, more than a piece", 1000, 600, true},
                              Case{"owing a piece less than the overdraft", kOverdraft - 1000, 180, false},
                              Case{"owing all but 100 units of the overdraft", kOverdraft - 100, 180, true}}) {
        SCOPED_TRACE(entry.name);
        auto allowance = Allowance();
        allowance.Opening();
        EXPECT_TRUE(allowance.Took(20000 - 2 * 4096 + entry.opening));
        allowance.TookEvent(kEventCpuTime);
        ASSERT_TRUE(allowance.IsOpen());
        EXPECT_EQ(allowance.Took(entry.update) && allowance.MayTakeEvent(), !entry.over);
        EXPECT_EQ(allowance.IsOver(), entry.over);
    }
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
    // A plain read takes small pieces and no more than what grew back.
    allowance.ReadingState();
    EXPECT_EQ(allowance.Room(16384), StreamAllowance::kOpeningPiece);
    bool refused = false;
    for (std::size_t read = 0; read < 200000 && !refused; read += 500) {
        refused = !allowance.Took(500);
    }
    EXPECT_TRUE(refused);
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
