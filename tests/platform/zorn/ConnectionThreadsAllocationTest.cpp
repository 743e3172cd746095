// A connection whose place cannot be made for want of memory holds none:
// every allocation the accepting thread makes for a connection is made to
// fail in turn, as the connection goes to an idle kept thread, to a kept
// thread started for it and to an extra thread started for it. The failure
// leaves the connection unserved, or refused, and a later connection gets a
// place and a thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <new>

#include "platform/zorn/server/http/ConnectionThreads.h"
#include "tests/common/BoundedThread.h"
#include "tests/platform/zorn/support/AllocationFault.h"

namespace {

using namespace std::chrono_literals;
using zorn::detail::ConnectionThreads;
using zorn::test::AllocationFault;

// A connection that tells whether it was refused once it is served, made
// before a fault is armed: only what Enqueue allocates may fail.
struct Probe {
    Probe() {
        auto refused = std::make_shared<std::promise<bool>>();
        outcome = refused->get_future();
        serve = [refused] { refused->set_value(ConnectionThreads::Refusing()); };
    }
    std::function<void()> serve;
    std::future<bool> outcome;
};

// Whether a connection, enqueued with nothing failing, is served on a thread.
bool ServedOnAThread(ConnectionThreads& threads) {
    Probe probe;
    threads.Enqueue(std::move(probe.serve));
    return !probe.outcome.get();
}

TEST(ConnectionThreadsAllocation, AConnectionWhosePlaceCannotBeMadeHoldsNone) {
    struct Case {
        const char* name;
        std::size_t kept;
        std::size_t most;
        // Whether a connection holds the kept thread throughout, so that
        // each further one needs a thread started for it.
        bool keptThreadHeld;
    };
    const Case cases[] = {
        {"a kept thread, started for the first connection, then idle", 1, 1, false},
        {"an extra thread started for each", 1, 2, true},
    };
    // Enough connections to reach every allocation of the queues that grow
    // in blocks.
    constexpr int kRounds = 24;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The accepting thread; a connection left without a thread would
        // keep it waiting for a place for good.
        pnc::test::BoundedThread accepting([&] {
            ConnectionThreads threads(c.kept, c.most);
            std::promise<void> release;
            if (c.keptThreadHeld) {
                threads.Enqueue([done = release.get_future().share()] { done.wait(); });
            }
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t nth = 1;; ++nth) {
                    SCOPED_TRACE("round " + std::to_string(round) + ", allocation " + std::to_string(nth));
                    Probe probe;
                    bool threw = false;
                    bool fired = false;
                    {
                        const AllocationFault fault(nth);
                        try {
                            threads.Enqueue(std::move(probe.serve));
                        } catch (const std::bad_alloc&) {
                            threw = true;
                        }
                        fired = fault.Fired();
                    }
                    if (threw) {
                        // Dropped unserved, its promise unkept.
                        EXPECT_THROW(probe.outcome.get(), std::future_error);
                    } else {
                        // Refused, when no thread could be started for it.
                        EXPECT_EQ(probe.outcome.get(), fired);
                    }
                    if (!fired) {
                        break;
                    }
                    EXPECT_TRUE(ServedOnAThread(threads));
                }
            }
            release.set_value();
            threads.Shutdown();
        });
        accepting.Join(60s);
    }
}

}  // namespace
