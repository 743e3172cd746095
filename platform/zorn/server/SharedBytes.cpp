#include "platform/zorn/server/SharedBytes.h"

#include <utility>

namespace zorn {

SharedBytes::SharedBytes(std::string bytes) {
    const auto kept = std::make_shared<const std::string>(std::move(bytes));
    m_bytes = *kept;
    // An empty string holds no memory of its own.
    m_held = kept->empty() ? 0 : kept->capacity();
    m_owner = kept;
}

SharedBytes::SharedBytes(std::shared_ptr<const void> owner, const char* data, std::size_t size, std::size_t held)
    : m_owner(std::move(owner)), m_bytes(data, size), m_held(held) {}

}  // namespace zorn
