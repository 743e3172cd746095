#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/log/Logger.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::service_client_frame {

// The field objects of a service client, keyed by its field enumeration.
// Stop empties the map while other threads (the info dispatcher, pushing
// threads, the search's thread) look fields up, so every access takes the
// map's lock; whoever found a field keeps it alive by its shared pointer.
template <typename Key, typename Field>
class CFieldMap {
public:
    using Factory = std::function<std::shared_ptr<Field>()>;

    // Replaces the map's content by one object per factory, in their order.
    // `owner` names the client in the log lines. True when every object was
    // made; a failure or an exception is logged and gives false.
    bool Create(const std::vector<std::pair<Key, Factory>>& factories, const std::string& owner,
                const ara::log::Logger& logger) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fields.clear();
        std::size_t counter = 0;
        try {
            for (const auto& [key, factory] : factories) {
                m_fields.emplace(key, factory());
                ++counter;
            }
        } catch (...) {
            logger.LogInfo() << owner << "::InitComponentsFactory EXCEPTION";
            IsComplete(counter, owner);
            logger.LogInfo() << owner << "::InitComponentsFactory FAILED";
            return false;
        }
        if (!IsComplete(counter, owner)) {
            logger.LogInfo() << owner << "::InitComponentsFactory FAILED";
            return false;
        }
        return true;
    }

    // Empty when the key has no object (also after Clear).
    std::shared_ptr<Field> Find(Key key) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto entry = m_fields.find(key);
        return entry == m_fields.end() ? nullptr : entry->second;
    }

    // Every object, in the map's order.
    std::vector<std::shared_ptr<Field>> All() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::shared_ptr<Field>> fields;
        for (const auto& entry : m_fields) {
            fields.push_back(entry.second);
        }
        return fields;
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fields.clear();
    }

private:
    // Whether the map holds `counter` entries, each with an object; logs the
    // counter through the application's default logger when not.
    bool IsComplete(std::size_t counter, const std::string& owner) const {
        bool complete = !m_fields.empty() && m_fields.size() == counter;
        for (const auto& entry : m_fields) {
            complete = complete && entry.second != nullptr;
        }
        if (!complete) {
            ara::log::DefaultLogger().LogInfo() << owner << " ERROR: NULL or missing elements - counter = " << counter;
        }
        return complete;
    }

    mutable std::mutex m_mutex;
    std::unordered_map<Key, std::shared_ptr<Field>> m_fields;
};

}  // namespace pnc::pnc_service::service_client_frame
