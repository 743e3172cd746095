#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/zorn/server/http/ConnectionSlot.h"
#include "platform/zorn/server/http/ConnectionStream.h"
#include "platform/zorn/server/http/ConnectionThreads.h"

namespace {

using namespace std::chrono_literals;
using zorn::detail::ConnectionSlot;
using zorn::detail::ConnectionStream;
using zorn::detail::ConnectionThreads;

// Long enough that no wait of these tests ends at a deadline.
constexpr ConnectionStream::Limits kLimits{5s, 5s, 5s, 5s};
// Time enough for a connection to take a place it is allowed to take: a
// wrong answer shows within it, a right one does not depend on it.
constexpr auto kChance = 200ms;

// Both ends of a connection: the server's, served on a thread of
// ConnectionThreads, and the client's.
class Connection {
public:
    Connection() {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        m_server = ends[0];
        m_client = ends[1];
    }
    ~Connection() {
        ::close(m_server);
        ::close(m_client);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int Server() const { return m_server; }
    void Send(const std::string& bytes) const {
        EXPECT_EQ(::send(m_client, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

private:
    int m_server = -1;
    int m_client = -1;
};

// Stands in for a server's stop: never written here.
class StopEvent {
public:
    StopEvent() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~StopEvent() { ::close(m_fd); }
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;
    int Fd() const { return m_fd; }

private:
    const int m_fd;
};

// What a connection that never proves itself saw: whether its place was gone
// before its thread read what its client had sent, how many bytes it read
// then, and whether its next wait for its client ended as its place went to
// a newer one.
struct PendingOutcome {
    bool givenUpBeforeRead = true;
    ssize_t read = 0;
    bool endedOnGiveUp = false;
};

// Serves a connection that reads once `go` is ready, as a loaded machine
// might schedule its thread long after its client's bytes came, and then
// waits for more.
std::function<void()> ServeLate(const Connection& connection, const StopEvent& stop, std::promise<void>& attached,
                                std::shared_future<void> go, std::promise<PendingOutcome>& outcome) {
    return [&connection, &stop, &attached, go, &outcome] {
        ConnectionSlot& slot = *ConnectionSlot::Current();
        slot.Attach(connection.Server());
        attached.set_value();
        go.wait();
        PendingOutcome seen;
        seen.givenUpBeforeRead = slot.GivenUp();
        ConnectionStream stream(connection.Server(), kLimits, stop.Fd(), slot);
        char buffer[256];
        // A request that never began ended with the wait for its first byte.
        bool ended = true;
        if (stream.BeginRequest(kLimits.readTimeout, false)) {
            seen.read = stream.Read(buffer, sizeof buffer);
            ended = stream.Read(buffer, sizeof buffer) == 0;
        }
        seen.endedOnGiveUp = ended && slot.GivenUp();
        slot.Detach();
        outcome.set_value(seen);
    };
}

// A head that came whole but that the server has not read yet is judged
// before its connection's place can go to a newer one: however late the
// server's thread comes to read it, the newer connection waits for that,
// and then takes the place of the connection that waits for more.
TEST(ConnectionThreads, APendingConnectionKeepsItsPlaceUntilWhatItsClientSentIsRead) {
    StopEvent stop;
    Connection first;
    first.Send("GET /garage/doors HTTP/1.1\r\n");
    std::promise<void> attached;
    std::promise<void> go;
    std::promise<PendingOutcome> outcome;
    ConnectionThreads threads(1, 1);
    threads.Enqueue(ServeLate(first, stop, attached, go.get_future().share(), outcome));
    attached.get_future().wait();

    std::atomic<bool> newerServed{false};
    std::atomic<bool> newerRefused{false};
    std::thread accepting([&] {
        threads.Enqueue([&] {
            newerRefused = ConnectionThreads::Refusing();
            newerServed = true;
        });
    });
    std::this_thread::sleep_for(kChance);
    go.set_value();
    const PendingOutcome seen = outcome.get_future().get();
    accepting.join();
    threads.Shutdown();

    EXPECT_FALSE(seen.givenUpBeforeRead) << "the place went before the server read what had come";
    EXPECT_EQ(seen.read, 28);
    EXPECT_TRUE(seen.endedOnGiveUp) << "the connection waiting for more should have given its place up";
    EXPECT_TRUE(newerServed);
    EXPECT_FALSE(newerRefused);
}

// Connections whose places went to newer ones end without waiting for
// their clients: while as many as there are places still end, a new
// connection waits for them rather than being refused, and then takes the
// place of the oldest pending one.
TEST(ConnectionThreads, ANewConnectionWaitsForGivenUpOnesToEndRatherThanBeingRefused) {
    StopEvent stop;
    Connection first;
    Connection second;
    std::promise<void> firstAttached;
    std::promise<void> secondAttached;
    std::promise<void> go;
    const std::shared_future<void> goNow = go.get_future().share();
    std::promise<bool> firstEndedOnGiveUp;
    std::promise<PendingOutcome> secondOutcome;
    ConnectionThreads threads(1, 1);
    // The first waits for bytes with its place free to go; the second takes
    // it, and the first's thread is then slow to end.
    std::promise<void> firstGivenUp;
    std::promise<void> firstMayEnd;
    threads.Enqueue([&] {
        ConnectionSlot& slot = *ConnectionSlot::Current();
        slot.Attach(first.Server());
        ConnectionStream stream(first.Server(), kLimits, stop.Fd(), slot);
        firstAttached.set_value();
        const bool ended = !stream.BeginRequest(kLimits.readTimeout, false) && slot.GivenUp();
        slot.Detach();
        firstGivenUp.set_value();
        firstMayEnd.get_future().wait();
        firstEndedOnGiveUp.set_value(ended);
    });
    firstAttached.get_future().wait();
    threads.Enqueue(ServeLate(second, stop, secondAttached, goNow, secondOutcome));
    firstGivenUp.get_future().wait();
    secondAttached.get_future().wait();
    go.set_value();

    std::atomic<bool> thirdServed{false};
    std::atomic<bool> thirdRefused{false};
    std::thread accepting([&] {
        threads.Enqueue([&] {
            thirdRefused = ConnectionThreads::Refusing();
            thirdServed = true;
        });
    });
    std::this_thread::sleep_for(kChance);
    firstMayEnd.set_value();
    accepting.join();
    const PendingOutcome secondSeen = secondOutcome.get_future().get();
    threads.Shutdown();

    EXPECT_TRUE(firstEndedOnGiveUp.get_future().get());
    EXPECT_TRUE(thirdServed);
    EXPECT_FALSE(thirdRefused) << "refused while the given-up connection still ended";
    EXPECT_TRUE(secondSeen.endedOnGiveUp) << "the third should have taken the second's place";
}

// Connections around the pending one of a race for a place: each makes a
// look at the places longer, so that a change that came between a look and
// the wait that follows would be lost often.
constexpr int kOthers = 16;

// What a race for a place came to: whether the pending connection's change
// was heard (its place went to the newer connection as it waited for its
// client, or the newer one was answered while it was still open, having
// proven itself), and whether the newer connection was refused.
struct RaceOutcome {
    bool changeHeard = false;
    bool newerRefused = false;
};

// A newer connection looks for a place while every one is held and the
// thread of the one pending connection that might give its place up starts
// to wait for its client, or proves itself. The others, whose threads
// neither read nor end before the race is over, are looked at after the
// pending one: still pending, their bytes unread, when it waits for its
// client; before it and proven when it proves itself, as a pending one
// would keep the newer one waiting. The newer connection starts to look
// `delay` after the pending one's thread is let go.
RaceOutcome RaceForAPlace(bool proves, std::chrono::nanoseconds delay) {
    StopEvent stop;
    Connection pending;
    Connection others[kOthers];
    std::atomic<bool> pendingReady{false};
    std::atomic<bool> go{false};
    std::atomic<int> othersReady{0};
    std::promise<void> raceOver;
    const std::shared_future<void> over = raceOver.get_future().share();
    std::promise<bool> changeHeard;
    ConnectionThreads threads(1, kOthers + 1);
    const auto admitOthers = [&] {
        for (Connection& other : others) {
            other.Send("GET");
            threads.Enqueue([&] {
                ConnectionSlot& slot = *ConnectionSlot::Current();
                slot.Attach(other.Server());
                std::optional<ConnectionSlot::ClientWait> waiting;
                if (proves) {
                    slot.Prove();
                } else {
                    waiting.emplace(slot);
                }
                ++othersReady;
                over.wait();
                waiting.reset();
                slot.Detach();
            });
        }
        while (othersReady < kOthers) {
            std::this_thread::yield();
        }
    };
    if (proves) {
        admitOthers();
    }
    threads.Enqueue([&] {
        ConnectionSlot& slot = *ConnectionSlot::Current();
        slot.Attach(pending.Server());
        ConnectionStream stream(pending.Server(), kLimits, stop.Fd(), slot);
        pendingReady = true;
        while (!go) {
            std::this_thread::yield();
        }
        for (const auto until = std::chrono::steady_clock::now() + delay; std::chrono::steady_clock::now() < until;) {
        }
        bool heard = false;
        if (proves) {
            slot.Prove();
            heard = over.wait_for(kLimits.readTimeout) == std::future_status::ready;
        } else {
            heard = !stream.BeginRequest(kLimits.readTimeout, false) && slot.GivenUp();
        }
        slot.Detach();
        changeHeard.set_value(heard);
    });
    if (!proves) {
        admitOthers();
    }
    while (!pendingReady) {
        std::this_thread::yield();
    }
    std::atomic<bool> newerRefused{false};
    go = true;
    threads.Enqueue([&] { newerRefused = ConnectionThreads::Refusing(); });
    raceOver.set_value();
    RaceOutcome outcome;
    outcome.changeHeard = changeHeard.get_future().get();
    threads.Shutdown();
    outcome.newerRefused = newerRefused;
    return outcome;
}

// The thread of a pending connection changes its place just as a newer
// connection looks for one: it starts to wait for its client, so that its
// place may go, or proves itself, so that no place can. The change is told
// only while the newer one waits, yet never lost between its look and its
// wait: the newer connection takes the place, or is refused, at once.
TEST(ConnectionThreads, ANewConnectionLearnsOfAChangeMadeAsItLooksForAPlace) {
    struct Race {
        const char* change;
        bool proves;
        bool newerRefused;
    };
    constexpr Race kRaces[] = {{"proves itself", true, true}, {"starts to wait for its client", false, false}};
    // The newer connection starts to look a little later at each try, so
    // that the change falls at every point of the look.
    constexpr int kTries = 40;
    for (const Race& race : kRaces) {
        for (int attempt = 0; attempt < kTries; ++attempt) {
            const RaceOutcome outcome = RaceForAPlace(race.proves, std::chrono::nanoseconds(attempt * 100));
            if (!outcome.changeHeard || outcome.newerRefused != race.newerRefused) {
                ADD_FAILURE() << "at try " << attempt << " the newer connection missed that the pending one "
                              << race.change;
                break;
            }
        }
    }
}

// With every place held by a connection that proved itself, a new one is
// refused at once: nothing it could wait for frees a place.
TEST(ConnectionThreads, ANewConnectionIsRefusedAtOnceWhenEveryPlaceIsProven) {
    ConnectionThreads threads(1, 1);
    std::promise<void> proven;
    std::promise<void> mayEnd;
    threads.Enqueue([&] {
        ConnectionSlot::Current()->Prove();
        proven.set_value();
        mayEnd.get_future().wait();
    });
    proven.get_future().wait();
    bool refused = false;
    threads.Enqueue([&] { refused = ConnectionThreads::Refusing(); });
    mayEnd.set_value();
    threads.Shutdown();
    EXPECT_TRUE(refused);
}

}  // namespace
