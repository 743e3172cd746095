#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zorn/common/ChangeObserver.h"
#include "platform/zorn/server/events/EventSubscriber.h"

namespace zorn::detail {

// A server's event streams. It hears of the changes below the server's
// services and queues them for the streams of the changed element, of its
// resource, and (services added or removed) of the service list "/".
class EventHub : public ChangeObserver {
public:
    // Takes streams, up to `maxSubscriptions` at a time.
    void Open(std::size_t maxSubscriptions);
    // Ends every stream and takes no new ones.
    void CloseAll();
    // Empty when closed or full.
    std::shared_ptr<EventSubscriber> Subscribe(const std::string& path);
    void Unsubscribe(const std::shared_ptr<EventSubscriber>& subscriber);

    void OnChange(const std::shared_ptr<BaseXObject>& object, Change change) override;

private:
    // The object's change for the subscribers of the given paths.
    void Queue(const std::shared_ptr<BaseXObject>& object, Change change, const std::vector<std::string>& paths);

    std::mutex m_mutex;
    bool m_open = false;
    std::size_t m_maxSubscriptions = 0;
    std::vector<std::shared_ptr<EventSubscriber>> m_subscribers;
};

}  // namespace zorn::detail
