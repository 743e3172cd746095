#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/zorn/detail/ReadBudget.h"

namespace {

using namespace std::chrono_literals;
using zorn::detail::ReadBudget;

// A share spends what it takes at once and grows back at its part of the
// whole's rate, never beyond its part of the burst; what it spent beyond
// what it held it owes, and repays at that rate.
TEST(ReadBudget, AShareGrowsBackAtItsPartOfTheRateUpToItsPartOfTheBurst) {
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
    // A 64th of 6,400 units a second and a burst of 3,200: 100 a second up to 50.
    const std::vector<Case> cases{
        {"within the burst", {{0ms, 20, 30, 0ms}, {0ms, 30, 0, 0ms}}},
        {"beyond the burst at once", {{0ms, 60, -10, 100ms}}},
        {"grown back in part", {{0ms, 50, 0, 0ms}, {200ms, 0, 20, 0ms}, {200ms, 21, -1, 10ms}}},
        {"grown back no further than the burst", {{0ms, 50, 0, 0ms}, {10s, 0, 50, 0ms}}},
        {"a debt repaid as time passes", {{0ms, 110, -60, 600ms}, {300ms, 0, -30, 300ms}, {600ms, 0, 0, 0ms}}},
        {"nothing spent", {{0ms, 0, 50, 0ms}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto start = ReadBudget::Clock::now();
        ReadBudget::Share share(std::make_shared<ReadBudget>(6400, 3200), start);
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

// However many readers a client has, their shares together grow back no
// faster than the whole, and a reader that leaves gives its part back.
TEST(ReadBudget, ManySharesTogetherGrowBackNoFasterThanTheWhole) {
    struct Case {
        std::size_t readers;
        std::size_t eachASecond;
    };
    const std::vector<Case> cases{{1, 100}, {64, 100}, {65, 98}, {128, 50}, {1000, 6}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.readers) + " readers");
        const auto budget = std::make_shared<ReadBudget>(6400, 3200);
        const auto start = ReadBudget::Clock::now();
        std::vector<std::unique_ptr<ReadBudget::Share>> shares;
        for (std::size_t reader = 0; reader < entry.readers; ++reader) {
            shares.push_back(std::make_unique<ReadBudget::Share>(budget, start));
        }
        std::int64_t grown = 0;
        for (const auto& share : shares) {
            share->Spend(static_cast<std::size_t>(share->Held(start)) + 1000, start);
            const std::int64_t spent = share->Held(start);
            grown += share->Held(start + 1s) - spent;
            EXPECT_EQ(share->UnitsPerSecond(), entry.eachASecond);
        }
        const auto readers = static_cast<std::int64_t>(entry.readers);
        EXPECT_LE(grown, 6400);
        EXPECT_NEAR(grown, readers * 6400 / std::max<std::int64_t>(readers, 64), readers);
    }
    const auto budget = std::make_shared<ReadBudget>(6400, 3200);
    std::vector<std::unique_ptr<ReadBudget::Share>> shares;
    for (std::size_t reader = 0; reader < 128; ++reader) {
        shares.push_back(std::make_unique<ReadBudget::Share>(budget, ReadBudget::Clock::now()));
    }
    shares.resize(64);
    EXPECT_EQ(shares.front()->UnitsPerSecond(), 100u);
}

}  // namespace
