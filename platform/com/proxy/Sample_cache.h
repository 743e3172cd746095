#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/binding/Event_cache_update_policy.h"

namespace rin::com::someip {

// The samples of one subscribed event: those received since the last Update
// (at most the cache size, the newest) and those Update has put in the cache.
template <typename T>
class Sample_cache {
public:
    using Sample_ptr = std::shared_ptr<const T>;
    using Filter = std::function<bool(const T&)>;

    // Empties the cache and sets its size and policy; received samples waiting for Update stay,
    // as far as they fit.
    void Configure(rin::com::cpp_binding::Event_cache_update_policy policy, std::size_t size) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_policy = policy;
        m_size = size;
        m_cache.clear();
        Trim(m_received);
    }

    void Add(Sample_ptr sample) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.push_back(std::move(sample));
        Trim(m_received);
    }

    bool HasReceived() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_received.empty();
    }

    // Moves the received samples that pass the filter (an empty filter passes all) into the cache. With
    // newest_n the cache then holds only those, empty when none came; with last_n they join the cached
    // ones. Either way the newest up to the cache size remain. True when a sample was taken in.
    bool Update(const Filter& filter) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_policy == rin::com::cpp_binding::Event_cache_update_policy::newest_n) {
            m_cache.clear();
        }
        bool taken = false;
        for (auto& sample : m_received) {
            if (!filter || filter(*sample)) {
                m_cache.push_back(std::move(sample));
                taken = true;
            }
        }
        m_received.clear();
        Trim(m_cache);
        return taken;
    }

    // Oldest first.
    std::vector<Sample_ptr> Samples() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::vector<Sample_ptr>(m_cache.begin(), m_cache.end());
    }

private:
    void Trim(std::deque<Sample_ptr>& samples) const {
        while (samples.size() > m_size) {
            samples.pop_front();
        }
    }

    mutable std::mutex m_mutex;
    rin::com::cpp_binding::Event_cache_update_policy m_policy = rin::com::cpp_binding::Event_cache_update_policy::last_n;
    std::size_t m_size = 0;
    std::deque<Sample_ptr> m_received;
    std::deque<Sample_ptr> m_cache;
};

}  // namespace rin::com::someip
