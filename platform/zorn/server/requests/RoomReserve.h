#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>

namespace zorn::detail {

// Pages of their own for the bytes that clients send beyond the heap's share:
// heads that grow past it, and bodies, which keep their pages while the store
// keeps them. Pages given back wait for the next request for a while rather
// than go back to the system at once: mapping fresh pages, touching each one
// and handing them back (a TLB shootdown on every core that runs the
// process) would cost far more than the bytes themselves, request after
// request. Pages wait at most kKeptFor, and at most kMostKept bytes of them;
// once none wait, the reserve holds nothing of the system's. A thread of the
// reserve's own gives back what waited too long; it runs only while pages
// wait.
class RoomReserve {
public:
    static constexpr std::size_t kPage = 4096;
    static constexpr std::chrono::milliseconds kKeptFor{1000};
    static constexpr std::size_t kMostKept = 64 * 1024 * 1024;

    // Whole pages; `data` is null for none.
    struct Pages {
        char* data = nullptr;
        std::size_t size = 0;
    };

    // The reserve of the process, which every server shares.
    static RoomReserve& Process();
    // `size` rounded up to whole pages.
    static std::size_t Whole(std::size_t size);

    // What a room asks for: pages of `least` to `most` bytes; of the waiting
    // ones, the fewest of at least `fit` bytes, else the most there are; with
    // none waiting, `map` bytes (least <= map <= most) freshly mapped.
    struct Wish {
        std::size_t least;
        std::size_t fit;
        std::size_t most;
        std::size_t map;
    };

    // Pages as `wish` asks. Throws std::bad_alloc when none can be had.
    Pages Take(const Wish& wish);
    // `pages` grown as `wish` asks, their first `used` bytes kept: waiting
    // pages they are copied to (the old ones then wait), else the same pages
    // grown, in place or moved without a copy. Throws std::bad_alloc, `pages`
    // unchanged, when none can be had.
    Pages Grow(Pages pages, std::size_t used, const Wish& wish);
    // `pages` without those beyond the first `size` bytes, which go back to
    // the system.
    static Pages Shrink(Pages pages, std::size_t size);
    void GiveBack(Pages pages);
    // The bytes of the pages that wait.
    std::size_t Waiting() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Kept {
        char* data;
        Clock::time_point since;
    };

    RoomReserve() = default;
    // The waiting pages `wish` asks for, taken; none when none wait. Called
    // with the mutex held.
    Pages TakeWaiting(const Wish& wish);
    // Gives back the pages that waited kKeptFor, as long as any wait.
    void GiveBackOld();

    mutable std::mutex m_mutex;
    // By their size, so that a room finds its pages at once however many
    // wait.
    std::multimap<std::size_t, Kept> m_waiting;
    std::size_t m_waitingBytes = 0;
    bool m_givingBack = false;
};

}  // namespace zorn::detail
