/*
 * Hands out private anonymous memory and keeps what its users let go, so that a later Take or Grow
 * can often do without a fresh mapping. Both look among the waiting pages first; GiveBack adds to
 * them while their total stays within kMostKept, and a detached thread in GiveBackOld unmaps those
 * that waited for kKeptFor. m_mutex guards the waiting pages, their byte total and m_givingBack,
 * while mapping and unmapping run outside it.
 */
#include "platform/zorn/server/requests/RoomReserve.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#include "platform/exec/ThreadName.h"

namespace zorn::detail {
namespace {

char* Map(std::size_t size) {
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return static_cast<char*>(pages);
}

}  // namespace

RoomReserve& RoomReserve::Process() {
    // Never destroyed: pages may be given back by objects that end with the
    // process, and its thread may still wait then.
    static RoomReserve* const reserve = new RoomReserve();
    return *reserve;
}

std::size_t RoomReserve::Whole(std::size_t size) { return (size + kPage - 1) / kPage * kPage; }

// Needs m_mutex held. Prefers the smallest room of at least `fit`, else the largest below it. With
// 24K and 64K waiting, a wish of least 20K, fit 32K and most 48K finds 64K too large, steps back
// and takes 24K.
RoomReserve::Pages RoomReserve::TakeWaiting(const Wish& wish) {
    auto taken = m_waiting.lower_bound(wish.fit);
    if (taken == m_waiting.end() || taken->first > wish.most) {
        if (taken == m_waiting.begin() || (--taken)->first < wish.least) {
            return Pages();
        }
    }
    const Pages pages{taken->second.data, taken->first};
    m_waiting.erase(taken);
    m_waitingBytes -= pages.size;
    return pages;
}

RoomReserve::Pages RoomReserve::Take(const Wish& wish) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (const Pages waiting = TakeWaiting(wish); waiting.data != nullptr) {
            return waiting;
        }
    }
    // Only fresh pages have exactly wish.map bytes; waiting ones keep their own size, so callers
    // must go by the size returned.
    return Pages{Map(wish.map), wish.map};
}

RoomReserve::Pages RoomReserve::Grow(Pages pages, std::size_t used, const Wish& wish) {
    Pages waiting;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        waiting = TakeWaiting(wish);
    }
    if (waiting.data != nullptr) {
        std::memcpy(waiting.data, pages.data, used);
        // GiveBack locks m_mutex itself, so the lock above must have ended by now.
        GiveBack(pages);
        return waiting;
    }
    void* grown = ::mremap(pages.data, pages.size, wish.map, MREMAP_MAYMOVE);
    // A failed mremap leaves the old mapping as it was: the caller still owns `pages`.
    if (grown == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return Pages{static_cast<char*>(grown), wish.map};
}

RoomReserve::Pages RoomReserve::Shrink(Pages pages, std::size_t size) {
    const std::size_t kept = Whole(size);
    if (kept >= pages.size) {
        return pages;
    }
    ::munmap(pages.data + kept, pages.size - kept);
    return kept == 0 ? Pages() : Pages{pages.data, kept};
}

void RoomReserve::GiveBack(Pages pages) {
    if (pages.data == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waitingBytes + pages.size <= kMostKept) {
            try {
                if (!m_givingBack) {
                    // The new thread blocks on m_mutex until the pages are noted below, so it
                    // doesn't find the map empty and end early. If starting it throws,
                    // m_givingBack stays false and the next GiveBack tries again.
                    std::thread([this] { GiveBackOld(); }).detach();
                    m_givingBack = true;
                }
                m_waiting.emplace(pages.size, Kept{pages.data, Clock::now()});
                m_waitingBytes += pages.size;
                return;
            } catch (const std::exception&) {
                // No room to note them, or no thread to give them back
                // later: they go back now.
            }
        }
    }
    ::munmap(pages.data, pages.size);
}

std::size_t RoomReserve::Waiting() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitingBytes;
}

void RoomReserve::GiveBackOld() {
    pnc::platform::NameThisThread("pnc-http-room");
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_waiting.empty()) {
        // Unmapped without the lock, a batch at a time, so that requests
        // never wait for it.
        std::array<Pages, 64> old;
        std::size_t count = 0;
        const auto now = Clock::now();
        auto next = Clock::time_point::max();
        for (auto kept = m_waiting.begin(); kept != m_waiting.end() && count < old.size();) {
            const auto due = kept->second.since + kKeptFor;
            if (now < due) {
                next = std::min(next, due);
                ++kept;
                continue;
            }
            old[count++] = Pages{kept->second.data, kept->first};
            m_waitingBytes -= kept->first;
            kept = m_waiting.erase(kept);
        }
        lock.unlock();
        for (std::size_t index = 0; index < count; ++index) {
            ::munmap(old[index].data, old[index].size);
        }
        // With nothing due, the scan went through the whole map, so `next` is the earliest due
        // time. After a batch it scans again at once, as more than 64 may be due.
        if (count == 0) {
            std::this_thread::sleep_until(next);
        }
        lock.lock();
    }
    // Cleared under the same lock that saw the map empty, so a later GiveBack starts a new thread.
    m_givingBack = false;
}

}  // namespace zorn::detail
