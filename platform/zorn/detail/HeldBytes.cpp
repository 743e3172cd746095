#include "platform/zorn/detail/HeldBytes.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zorn::detail {
namespace {

// Paged room is a whole number of these steps.
constexpr std::size_t kPageStep = 64 * 1024;

}  // namespace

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
        ::munmap(m_data, m_capacity);
    } else {
        std::free(m_data);
    }
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_paged = false;
}

void HeldBytes::Reserve(std::size_t needed) {
    if (needed <= m_capacity) {
        return;
    }
    if (needed <= kPagedFrom) {
        const std::size_t capacity = std::min(kPagedFrom, std::max(needed, 2 * m_capacity));
        void* grown = std::realloc(m_data, capacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        m_data = static_cast<char*>(grown);
        m_capacity = capacity;
        return;
    }
    // Doubled at least, so that a head of many megabytes that comes in small
    // reads costs a few remaps rather than one per step; pages never written
    // take no memory.
    const std::size_t capacity = (std::max(needed, 2 * m_capacity) + kPageStep - 1) / kPageStep * kPageStep;
    void* grown = m_paged ? ::mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE)
                          : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) {
        throw std::bad_alloc();
    }
    if (!m_paged) {
        // Bytes that came as one piece beyond kPagedFrom find none held yet.
        if (m_size > 0) {
            std::memcpy(grown, m_data, m_size);
        }
        std::free(m_data);
        m_paged = true;
    }
    m_data = static_cast<char*>(grown);
    m_capacity = capacity;
}

}  // namespace zorn::detail
