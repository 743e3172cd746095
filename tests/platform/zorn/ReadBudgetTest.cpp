#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/zorn/client/budget/ReadBudget.h"
#include "platform/zorn/client/budget/StreamAllowance.h"

namespace {

using namespace std::chrono_literals;
using zorn::detail::ReadBudget;
using zorn::detail::StreamAllowance;

// A lone share spends what it takes at once and grows back at the whole's
// rate, never beyond the whole burst; what it spent beyond what it held it
// owes, and repays at that rate.
TEST(ReadBudget, ALoneShareGrowsBackAtTheWholeRateUpToTheWholeBurst) {
    struct Spending {
        std::chrono::milliseconds at;
        std::size_t units;
        std::int64_t held;
        std::chrono::milliseconds untilRepaid;
    };
    struct Case {
        const char* name;
        std::vector<Spending> spendings;
    };
    // 100 units a second up to 3,200; a share starts with a 64th of that, 50.
    const std::vector<Case> cases{
        {"within what it holds", {{0ms, 20, 30, 0ms}, {0ms, 30, 0, 0ms}}},
        {"beyond what it holds at once", {{0ms, 60, -10, 100ms}}},
        {"grown back in part", {{0ms, 50, 0, 0ms}, {200ms, 0, 20, 0ms}, {200ms, 21, -1, 10ms}}},
        {"grown back no further than the burst", {{0ms, 50, 0, 0ms}, {40s, 0, 3200, 0ms}}},
        {"a debt repaid as time passes", {{0ms, 110, -60, 600ms}, {300ms, 0, -30, 300ms}, {600ms, 0, 0, 0ms}}},
        {"nothing spent", {{0ms, 0, 50, 0ms}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto start = ReadBudget::Clock::now();
        ReadBudget::Share share(std::make_shared<ReadBudget>(100, 3200), start);
        EXPECT_EQ(share.UnitsPerSecond(), 100u);
        for (const auto& spending : entry.spendings) {
            SCOPED_TRACE(std::to_string(spending.at.count()) + " ms, " + std::to_string(spending.units) + " units");
            share.Spend(spending.units, start + spending.at);
            EXPECT_EQ(share.Held(start + spending.at), spending.held);
            EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(share.UntilRepaid(start + spending.at)),
                      spending.untilRepaid);
        }
    }
}

// The whole's rate is divided among the shares that want more than they
// hold: however many readers a client has, those that contest grow back
// alike and together no faster than the whole, an idle one (full) gives its
// part to them, and a reader that leaves gives its part back.
TEST(ReadBudget, SharesDivideOnlyWhatTheyContestAndTogetherGrowBackNoFasterThanTheWhole) {
    struct Case {
        std::size_t readers;
        std::size_t contesting;
        std::size_t eachASecond;
    };
    const std::vector<Case> cases{{1, 1, 6400},   {2, 1, 6400},   {65, 1, 6400}, {64, 64, 100},
                                  {65, 65, 98},   {128, 2, 3200}, {128, 128, 50}, {1000, 1000, 6}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.contesting) + " of " + std::to_string(entry.readers) + " readers");
        const auto budget = std::make_shared<ReadBudget>(6400, 3200);
        const auto start = ReadBudget::Clock::now();
        std::vector<std::unique_ptr<ReadBudget::Share>> shares;
        for (std::size_t reader = 0; reader < entry.readers; ++reader) {
            shares.push_back(std::make_unique<ReadBudget::Share>(budget, start));
        }
        // Every share is full by then.
        const auto contest = start + 10s;
        for (std::size_t reader = 0; reader < entry.contesting; ++reader) {
            shares[reader]->Spend(static_cast<std::size_t>(shares[reader]->Held(contest)) + 10000, contest);
        }
        std::vector<std::int64_t> spent;
        for (const auto& share : shares) {
            spent.push_back(share->Held(contest));
        }
        std::int64_t grown = 0;
        for (std::size_t reader = 0; reader < entry.readers; ++reader) {
            const std::int64_t growth = shares[reader]->Held(contest + 1s) - spent[reader];
            grown += growth;
            if (reader < entry.contesting) {
                EXPECT_NEAR(growth, static_cast<std::int64_t>(entry.eachASecond), 1);
                EXPECT_EQ(shares[reader]->UnitsPerSecond(), entry.eachASecond);
            } else {
                EXPECT_EQ(growth, 0);
            }
        }
        EXPECT_LE(grown, 6400);
        EXPECT_NEAR(grown, 6400, static_cast<std::int64_t>(entry.readers));
    }
    const auto budget = std::make_shared<ReadBudget>(6400, 3200);
    const auto start = ReadBudget::Clock::now();
    std::vector<std::unique_ptr<ReadBudget::Share>> shares;
    for (std::size_t reader = 0; reader < 128; ++reader) {
        shares.push_back(std::make_unique<ReadBudget::Share>(budget, start));
        shares.back()->Spend(10000, start);
    }
    EXPECT_EQ(shares.front()->UnitsPerSecond(), 50u);
    shares.resize(64);
    EXPECT_EQ(shares.front()->UnitsPerSecond(), 100u);
    const std::int64_t owed = shares.front()->Held(start);
    EXPECT_EQ(shares.front()->Held(start + 1s) - owed, 100);
}

// A stream's reader that hands on an ordinary peer's changes, each an event
// of 4,096 units and its bytes, beside readers that are idle or flood: its
// share covers every event, however long the peer goes on, so that it is
// never over its share.
TEST(ReadBudget, AReaderOfAnOrdinaryPeerHoldsWhatEachEventCostsForAsLongAsThePeerGoesOn) {
    struct Case {
        const char* name;
        std::size_t idle;
        std::size_t flooding;
        std::chrono::milliseconds period;
    };
    const std::vector<Case> cases{
        {"a change a second beside the service list", 1, 0, 1000ms},
        {"ten changes a second beside the service list", 1, 0, 100ms},
        {"ten changes a second beside 63 quiet groups and the service list", 64, 0, 100ms},
        {"ten changes a second beside a group that floods", 1, 1, 100ms},
    };
    // What an event was charged when each counted 4,096 units besides its
    // bytes: far more than handing one on costs.
    constexpr std::size_t kEventCost = 4096 + 200;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto budget = std::make_shared<ReadBudget>();
        const auto start = ReadBudget::Clock::now();
        ReadBudget::Share reader(budget, start);
        std::vector<std::unique_ptr<ReadBudget::Share>> others;
        for (std::size_t other = 0; other < entry.idle + entry.flooding; ++other) {
            others.push_back(std::make_unique<ReadBudget::Share>(budget, start));
        }
        std::int64_t least = reader.Held(start);
        for (auto at = 0ms; at < 10min; at += 10ms) {
            for (std::size_t flooding = entry.idle; flooding < others.size(); ++flooding) {
                const auto held = others[flooding]->Held(start + at);
                others[flooding]->Spend(static_cast<std::size_t>(std::max<std::int64_t>(held, 0)) + 1, start + at);
            }
            if (at % entry.period == 0ms) {
                least = std::min(least, reader.Held(start + at));
                reader.Spend(kEventCost, start + at);
            }
        }
        // Before, the share of a 64th ran out after about a minute at a change
        // a second.
        EXPECT_GE(least, static_cast<std::int64_t>(kEventCost));
    }
}

}  // namespace
