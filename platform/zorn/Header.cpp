/*
 * Looks header fields up by walking the list in order, so that the first field whose name matches
 * without regard to case decides.
 */
#include "platform/zorn/Header.h"

#include <algorithm>
#include <cctype>

namespace zorn {
// The sizes are compared first because std::equal reads b for as long as a lasts.
bool Header::SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char above 127 may
               // have.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool Header::HasField(const std::string& name) const {
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [&](const auto& field) { return SameName(field.first, name); });
}

// Empty for a missing field as for an empty one; HasField tells them apart.
std::string Header::GetField(const std::string& name) const {
    const auto found =
        std::find_if(m_fields.begin(), m_fields.end(), [&](const auto& field) { return SameName(field.first, name); });
    return found == m_fields.end() ? std::string() : found->second;
}

void Header::SetField(const std::string& name, const std::string& value) {
    const auto found =
        std::find_if(m_fields.begin(), m_fields.end(), [&](const auto& field) { return SameName(field.first, name); });
    if (found == m_fields.end()) {
        m_fields.emplace_back(name, value);
    } else {
        // The name keeps the spelling it was first stored with.
        found->second = value;
    }
}

}  // namespace zorn
