#pragma once

#include <cstddef>
#include <string>

namespace zorn::detail {

// The bytes a request reader holds, in one piece that grows with what came,
// never with the caps. While few they live on the heap; beyond kPagedFrom
// they have pages of their own, which grow in place or move without a copy
// (mremap) and go back to the system the moment the bytes are let go, so
// that the largest heads leave nothing behind in the allocator, which keeps
// what it is given back.
class HeldBytes {
public:
    static constexpr std::size_t kPagedFrom = 64 * 1024;

    explicit HeldBytes(const std::string& bytes);
    ~HeldBytes();
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    // Named as a container's, which the bytes are; never null.
    const char* data() const { return m_data != nullptr ? m_data : ""; }
    std::size_t size() const { return m_size; }
    // Throws std::bad_alloc when the room cannot be had.
    void Append(const char* data, std::size_t size);
    // Drops the bytes from `from` up to `to`.
    void Erase(std::size_t from, std::size_t to);
    // Lets every byte go.
    void Clear();

private:
    void Reserve(std::size_t needed);

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    // Whether m_data are pages of their own rather than heap.
    bool m_paged = false;
};

}  // namespace zorn::detail
