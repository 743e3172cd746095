/*
 * Keeps header fields in the order they were first set, with a map from name to position for
 * lookup. Both must change together, as the map holds indexes into the vector.
 */
#include "platform/zorn/server/Header.h"

#include <algorithm>
#include <cctype>

namespace zorn {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool Header::SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Names differing only in case are equivalent here, so "Host" and "HOST" share one entry.
bool Header::NameOrder::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

bool Header::HasField(const std::string& name) const { return m_positions.count(name) != 0; }

std::string Header::GetField(const std::string& name) const {
    const auto found = m_positions.find(name);
    return found == m_positions.end() ? std::string() : m_fields[found->second].second;
}

void Header::SetField(const std::string& name, const std::string& value) {
    // The size is the index the new field will get. An existing name keeps its position and first
    // spelling.
    const auto [position, added] = m_positions.emplace(name, m_fields.size());
    if (!added) {
        m_fields[position->second].second = value;
        return;
    }
    try {
        m_fields.emplace_back(name, value);
    } catch (...) {
        // Without this, the name would point past the end of m_fields after a failed append.
        m_positions.erase(position);
        throw;
    }
}

}  // namespace zorn
