#include "platform/zorn/server/requests/HeldBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/zorn/server/requests/RoomReserve.h"

namespace zorn::detail {

HeldBytes::HeldBytes(const std::string& bytes) { Append(bytes.data(), bytes.size()); }

HeldBytes::~HeldBytes() { Clear(); }

void HeldBytes::Append(const char* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    Reserve(m_size + size);
    std::memcpy(m_data + m_size, data, size);
    m_size += size;
}

void HeldBytes::Erase(std::size_t from, std::size_t to) {
    if (from == to) {
        return;
    }
    std::memmove(m_data + from, m_data + to, m_size - to);
    m_size -= to - from;
}

void HeldBytes::Clear() {
    if (m_paged) {
        RoomReserve::Process().GiveBack({m_data, m_capacity});
    } else {
        std::free(m_data);
    }
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_paged = false;
}

bool HeldBytes::OnHeap(std::size_t needed) const {
    return !m_paged && needed <= kPagedFrom && (m_most == kNoLimit || m_most <= kPagedFrom);
}

void HeldBytes::Reserve(std::size_t needed) {
    if (needed <= m_capacity) {
        return;
    }
    if (OnHeap(needed)) {
        const std::size_t capacity = std::max(needed, std::min({kPagedFrom, m_most, 2 * m_capacity}));
        void* grown = std::realloc(m_data, capacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        m_data = static_cast<char*>(grown);
        m_capacity = capacity;
        return;
    }
    // Fresh pages at least twice what the heap holds, so that a head just
    // beyond it is not paged anew at once. Pages that wait are mapped
    // already: bytes of a known length take those of their whole length, the
    // others those closest to what they grow to.
    const std::size_t least = RoomReserve::Whole(needed);
    const std::size_t most = m_most == kNoLimit ? kNoLimit : std::max(least, RoomReserve::Whole(m_most));
    const std::size_t map = std::min(most, RoomReserve::Whole(std::max({needed, 2 * m_capacity, 2 * kPagedFrom})));
    const RoomReserve::Wish wish{least, m_most == kNoLimit ? map : most, most, map};
    RoomReserve& reserve = RoomReserve::Process();
    if (m_paged) {
        const auto grown = reserve.Grow({m_data, m_capacity}, m_size, wish);
        m_data = grown.data;
        m_capacity = grown.size;
        return;
    }
    const auto pages = reserve.Take(wish);
    if (m_size > 0) {
        std::memcpy(pages.data, m_data, m_size);
    }
    std::free(m_data);
    m_data = pages.data;
    m_capacity = pages.size;
    m_paged = true;
}

SharedBytes HeldBytes::Share() {
    if (m_size == 0) {
        Clear();
        return SharedBytes();
    }
    const std::size_t size = m_size;
    const bool paged = m_paged;
    RoomReserve::Pages room{m_data, m_capacity};
    // The room leaves: nothing is held here from now on.
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_paged = false;
    // Should the owner not be made, its deleter lets the room go.
    if (paged) {
        room = RoomReserve::Shrink(room, size);
        return SharedBytes(
            std::shared_ptr<const void>(room.data, [room](const void*) { RoomReserve::Process().GiveBack(room); }),
            room.data, size, room.size);
    }
    if (void* fitted = std::realloc(room.data, size); fitted != nullptr) {
        room = {static_cast<char*>(fitted), size};
    }
    return SharedBytes(
        std::shared_ptr<const void>(room.data, [](const void* heap) { std::free(const_cast<void*>(heap)); }),
        room.data, size, room.size);
}

}  // namespace zorn::detail
