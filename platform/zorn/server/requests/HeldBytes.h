#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "platform/zorn/server/SharedBytes.h"

namespace zorn::detail {

// The bytes a request reader holds (a head with what came after it, or a
// body), in one piece that grows with what came, never with the caps. While
// few (a read's worth) they live on the heap; beyond kPagedFrom they have
// pages of their own from the process's RoomReserve, which grow at least
// twofold, so that many megabytes that come in small reads cost a few steps
// rather than one per read, and never beyond what the bytes are known to come
// to at most (a body's announced length). Pages let go go back to the
// reserve, where the next request finds them already mapped, and from there
// to the system. The heap's share is small: the allocator hands larger blocks
// back to the system and maps them anew as requests come and go, or keeps
// the largest heads' for good.
class HeldBytes {
public:
    static constexpr std::size_t kPagedFrom = 16 * 1024;

    explicit HeldBytes(const std::string& bytes = std::string());
    ~HeldBytes();
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    // The bytes will never be more than `most`: the room grows no further,
    // and bytes that may come to more than the heap's share have pages from
    // the first.
    void Limit(std::size_t most) { m_most = most; }
    // Named as a container's, which the bytes are; never null.
    const char* data() const { return m_data != nullptr ? m_data : ""; }
    std::size_t size() const { return m_size; }
    // The memory the bytes take.
    std::size_t Held() const { return m_capacity; }
    // Throws std::bad_alloc when the room cannot be had.
    void Append(const char* data, std::size_t size);
    // Drops the bytes from `from` up to `to`.
    void Erase(std::size_t from, std::size_t to);
    // Lets every byte go.
    void Clear();
    // The bytes, which leave with their room, fitted to them first: room
    // beyond them goes back to the system.
    SharedBytes Share();

private:
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    void Reserve(std::size_t needed);
    // Whether bytes of `needed` have their room on the heap.
    bool OnHeap(std::size_t needed) const;

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    // Whether m_data are pages of the reserve rather than heap.
    bool m_paged = false;
    std::size_t m_most = kNoLimit;
};

}  // namespace zorn::detail
