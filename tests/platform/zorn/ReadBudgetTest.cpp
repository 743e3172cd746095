#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include "platform/zorn/detail/ReadBudget.h"

namespace {

using namespace std::chrono_literals;
using zorn::detail::ReadBudget;

// A reader that spends what the budget gives at once waits for the rest at
// the budget's rate; time that passes grows the budget back, never beyond
// its burst.
TEST(ReadBudget, AReaderWaitsForWhatItSpentBeyondTheBurstAtTheRate) {
    struct Spending {
        std::chrono::milliseconds at;
        std::size_t units;
        std::chrono::milliseconds wait;
    };
    struct Case {
        const char* name;
        std::vector<Spending> spendings;
    };
    // 100 units a second, a burst of 50.
    const std::vector<Case> cases{
        {"within the burst", {{0ms, 20, 0ms}, {0ms, 30, 0ms}}},
        {"beyond the burst at once", {{0ms, 60, 100ms}}},
        {"the rest of the burst, then beyond it", {{0ms, 50, 0ms}, {0ms, 1, 10ms}, {0ms, 9, 100ms}}},
        {"a reader that waited as told", {{0ms, 60, 100ms}, {100ms, 10, 100ms}, {200ms, 10, 100ms}}},
        {"grown back in part", {{0ms, 50, 0ms}, {200ms, 20, 0ms}, {200ms, 1, 10ms}}},
        {"grown back no further than the burst", {{0ms, 50, 0ms}, {10s, 50, 0ms}, {10s, 1, 10ms}}},
        {"a reader that read on without waiting owes it all", {{0ms, 60, 100ms}, {0ms, 60, 700ms}}},
        {"nothing spent", {{0ms, 50, 0ms}, {0ms, 0, 0ms}, {0ms, 1, 10ms}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto start = ReadBudget::Clock::now();
        ReadBudget budget(100, 50, start);
        for (const auto& spending : entry.spendings) {
            EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(budget.Spend(spending.units, start + spending.at)),
                      spending.wait)
                << spending.at.count() << " ms, " << spending.units << " units";
        }
    }
}

}  // namespace
