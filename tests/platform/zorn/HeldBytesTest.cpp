// The room of the bytes a request reader holds: it grows with what came, up
// to the length the bytes are known to come to, is fitted to the bytes when
// they are shared, and its pages wait for the next request in the process's
// reserve for a while before they go back to the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/zorn/server/requests/HeldBytes.h"
#include "platform/zorn/server/requests/RoomReserve.h"
#include "tests/common/BoundedThread.h"

namespace {

using zorn::detail::HeldBytes;
using zorn::detail::RoomReserve;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        bytes[index] = static_cast<char>(index * 7 + index / 4093);
    }
    return bytes;
}

// No pages wait, whatever tests before left.
void ReserveEmpty() {
    EXPECT_TRUE(pnc::test::Eventually([] { return RoomReserve::Process().Waiting() == 0; }, std::chrono::seconds(5)));
}

TEST(HeldBytes, TheRoomGrowsWithWhatCameAndIsFittedToTheBytesItShares) {
    struct Case {
        const char* name;
        std::size_t size;
        // The length the bytes are known to come to; none for a head, or a
        // body without a length.
        std::optional<std::size_t> limit;
        std::size_t piece;
    };
    const Case cases[] = {
        {"a small body with its length", 4000, 4000, 4000},
        {"a body with its length, in reads", kMiB + 5, kMiB + 5, 16 * kKiB},
        {"a body with its length, in one read", 3 * kMiB, 3 * kMiB, 3 * kMiB},
        {"a body without a length, just beyond a power of two", 2 * kMiB + 1, std::nullopt, 16 * kKiB},
        {"a head beyond the heap's share", 180 * 1000, std::nullopt, 16 * kKiB},
        {"a few bytes of a body announced as a gigabyte", 64 * kKiB, 1024 * kMiB, 16 * kKiB},
    };
    // Nothing waits in the reserve, and the rooms of the cases are kept to
    // the end, so that each case's room is of its own bytes alone.
    ReserveEmpty();
    std::vector<zorn::SharedBytes> kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Bytes(c.size);
        HeldBytes held;
        if (c.limit) {
            held.Limit(*c.limit);
        }
        for (std::size_t at = 0; at < bytes.size(); at += c.piece) {
            held.Append(bytes.data() + at, std::min(c.piece, bytes.size() - at));
            // Twice what came at most, once beyond the heap's share, and
            // never beyond the length.
            const std::size_t room = std::max(2 * held.size(), 2 * HeldBytes::kPagedFrom);
            EXPECT_LE(held.Held(), RoomReserve::Whole(c.limit ? std::min(room, *c.limit) : room)) << held.size();
        }
        kept.push_back(held.Share());
        EXPECT_EQ(kept.back().View(), bytes);
        EXPECT_LE(kept.back().Held(), c.size > HeldBytes::kPagedFrom ? RoomReserve::Whole(c.size) : c.size);
        EXPECT_EQ(held.size(), 0u);
    }
}

TEST(RoomReserve, PagesGivenBackWaitForTheNextRequestAndThenGoBackToTheSystem) {
    ReserveEmpty();
    RoomReserve& reserve = RoomReserve::Process();
    const auto pages = reserve.Take({RoomReserve::kPage, 4 * kMiB, 4 * kMiB, 4 * kMiB});
    ASSERT_EQ(pages.size, 4 * kMiB);
    reserve.GiveBack(pages);
    EXPECT_EQ(reserve.Waiting(), 4 * kMiB);
    {
        SCOPED_TRACE("pages beyond what a room may take are left waiting");
        const auto small = reserve.Take({RoomReserve::kPage, RoomReserve::kPage, kMiB, RoomReserve::kPage});
        EXPECT_NE(small.data, pages.data);
        EXPECT_EQ(small.size, RoomReserve::kPage);
        reserve.GiveBack(small);
    }
    {
        SCOPED_TRACE("of those a room may take, the fewest that fit it");
        const auto fitting = reserve.Take({RoomReserve::kPage, 64 * kKiB, 8 * kMiB, 64 * kKiB});
        EXPECT_EQ(fitting.data, pages.data);
        reserve.GiveBack(fitting);
        const auto small = reserve.Take({RoomReserve::kPage, RoomReserve::kPage, 8 * kMiB, RoomReserve::kPage});
        EXPECT_EQ(small.size, RoomReserve::kPage);
        reserve.GiveBack(small);
    }
    {
        SCOPED_TRACE("none fitting, the most there are");
        const auto most = reserve.Take({RoomReserve::kPage, 8 * kMiB, 8 * kMiB, 8 * kMiB});
        EXPECT_EQ(most.data, pages.data);
        reserve.GiveBack(most);
    }
    {
        SCOPED_TRACE("a room that grows takes them with its bytes");
        auto room = reserve.Take({RoomReserve::kPage, RoomReserve::kPage, RoomReserve::kPage, RoomReserve::kPage});
        room.data[0] = 'r';
        room = reserve.Grow(room, 1, {128 * kKiB, 4 * kMiB, 4 * kMiB, 128 * kKiB});
        EXPECT_EQ(room.data, pages.data);
        EXPECT_EQ(room.data[0], 'r');
        reserve.GiveBack(room);
    }
    {
        SCOPED_TRACE("beyond the most that may wait, pages go back at once");
        constexpr std::size_t kMost = RoomReserve::kMostKept;
        const auto most = reserve.Take({kMost, kMost, kMost, kMost});
        const std::size_t waiting = reserve.Waiting();
        reserve.GiveBack(most);
        EXPECT_EQ(reserve.Waiting(), waiting);
    }
    std::this_thread::sleep_for(RoomReserve::kKeptFor);
    ReserveEmpty();
}

}  // namespace
