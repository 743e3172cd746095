#pragma once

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

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

}  // namespace pnc::test
