/*
 * Turns changes of the model into events queued for the open streams. OnChange works out which
 * paths a change concerns, and Queue gives one event to each subscriber of those paths. The list,
 * the open flag and the limit are guarded by one mutex, and Subscribe gives null until Open has
 * run and again after CloseAll.
 */
#include "platform/zorn/server/events/EventHub.h"

#include <algorithm>

#include "platform/zorn/server/ServerElement.h"
#include "platform/zorn/server/ServerService.h"

namespace zorn::detail {

void EventHub::Open(std::size_t maxSubscriptions) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_maxSubscriptions = maxSubscriptions;
}

void EventHub::CloseAll() {
    std::vector<std::shared_ptr<EventSubscriber>> subscribers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
        // Taking the list out under the lock lets the subscribers be closed after it is released,
        // while a late Subscribe already finds the hub closed.
        subscribers.swap(m_subscribers);
    }
    for (const auto& subscriber : subscribers) {
        subscriber->Close();
    }
}

std::shared_ptr<EventSubscriber> EventHub::Subscribe(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open || m_subscribers.size() >= m_maxSubscriptions) {
        return nullptr;
    }
    m_subscribers.push_back(std::make_shared<EventSubscriber>(path));
    return m_subscribers.back();
}

void EventHub::Unsubscribe(const std::shared_ptr<EventSubscriber>& subscriber) {
    // Closing first wakes a thread that waits in Take. The erase matches by pointer and removes
    // nothing if CloseAll has already emptied the list.
    subscriber->Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subscribers.erase(std::remove(m_subscribers.begin(), m_subscribers.end(), subscriber), m_subscribers.end());
}

void EventHub::OnChange(const std::shared_ptr<BaseXObject>& object, Change change) {
    if (dynamic_cast<const ServerElement*>(object.get()) != nullptr) {
        const auto resource = object->GetParent();
        // An element at /s/r/1 in a resource at /s/r reaches the streams of both paths; without a
        // parent only its own.
        std::vector<std::string> paths{object->GetUri().GetPath()};
        if (resource) {
            paths.push_back(resource->GetUri().GetPath());
        }
        Queue(object, change, paths);
    } else if (dynamic_cast<const ServerService*>(object.get()) != nullptr && change != Change::kUpdated) {
        Queue(object, change, {"/"});
    }
}

void EventHub::Queue(const std::shared_ptr<BaseXObject>& object, Change change, const std::vector<std::string>& paths) {
    // The order must follow the values of Change, which index this table.
    static const char* const kTypes[] = {"add", "update", "delete"};
    EventSubscriber::Event event{kTypes[static_cast<int>(change)], object, object->GetUri().GetPath(),
                                 object->GetUuid().ToString()};
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& subscriber : m_subscribers) {
        if (std::find(paths.begin(), paths.end(), subscriber->GetPath()) != paths.end()) {
            subscriber->Push(event);
        }
    }
}

}  // namespace zorn::detail
