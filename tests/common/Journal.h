#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace pnc::test {

// Notes what happens, in order, from any thread.
class Journal {
public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
    }
    std::vector<std::string> Entries() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // The entries after the first `count`: what was noted since the journal held `count`.
    std::vector<std::string> EntriesSince(std::size_t count) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::vector<std::string>(m_entries.begin() + static_cast<std::ptrdiff_t>(std::min(count, m_entries.size())),
                                        m_entries.end());
    }
    // How often `entry` was noted.
    std::size_t Count(const std::string& entry) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<std::size_t>(std::count(m_entries.begin(), m_entries.end(), entry));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

}  // namespace pnc::test
