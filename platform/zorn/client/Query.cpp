/*
 * Gathers names over several calls, so that filters widen: "a" and then "b" admits both.
 */
#include "platform/zorn/client/Query.h"

#include <algorithm>

namespace zorn {

Query& Query::FilterByName(const std::string& name) {
    m_names.push_back(name);
    return *this;
}

// An empty list adds no name, so a fresh query still admits everything.
Query& Query::FilterByName(const std::vector<std::string>& names) {
    m_names.insert(m_names.end(), names.begin(), names.end());
    return *this;
}

bool Query::Matches(const std::string& name) const {
    return m_names.empty() || std::find(m_names.begin(), m_names.end(), name) != m_names.end();
}

}  // namespace zorn
