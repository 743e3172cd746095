#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zorn {

// Bytes that never change once made, shared by whoever keeps them (a
// request, a stored object, the answers that carry it) and never copied: a
// string's, or the room of a body that a client sent, which goes back where
// it came from once the last holder lets it go.
class SharedBytes {
public:
    // No bytes.
    SharedBytes() = default;
    explicit SharedBytes(std::string bytes);
    // The `size` bytes at `data`, which `owner` keeps in `held` bytes of
    // memory as long as it lives.
    SharedBytes(std::shared_ptr<const void> owner, const char* data, std::size_t size, std::size_t held);

    std::string_view View() const { return m_bytes; }
    // Named as a container's, which the bytes are.
    const char* data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    // The memory the bytes take, which may be more than their size.
    std::size_t Held() const { return m_held; }

private:
    std::shared_ptr<const void> m_owner;
    std::string_view m_bytes;
    std::size_t m_held = 0;
};

}  // namespace zorn
