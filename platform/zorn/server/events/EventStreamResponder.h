#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/zorn/common/rest/ogm/Object.h"
#include "platform/zorn/server/events/EventSubscriber.h"

namespace zorn::detail {

// Writes one server-sent event stream: first a "snapshot" event with the
// subscribed object as it is, then "add", "update" and "delete" events as the
// hub queues them, and a comment line when nothing happened for a heartbeat.
//   event: update
//   data: {"id":"...","uri":"...","name":"...",...}
// The data of "delete" holds only "id" and "uri". A stream on an element ends
// after that element's "delete", and without any event when the element is
// gone before its snapshot was taken (the snapshot gives nothing then).
class EventStreamResponder {
public:
    using Snapshot = std::function<std::optional<ara::rest::ogm::Object>()>;

    EventStreamResponder(std::shared_ptr<EventSubscriber> subscriber, Snapshot snapshot,
                         std::chrono::milliseconds heartbeat, bool isElementStream);

    // The next text to send, waiting at most a heartbeat for it; `finished`
    // when the stream ends (after this text).
    std::string Next(bool& finished);

private:
    std::shared_ptr<EventSubscriber> m_subscriber;
    Snapshot m_snapshot;
    std::chrono::milliseconds m_heartbeat;
    bool m_isElementStream;
    bool m_snapshotSent = false;
};

}  // namespace zorn::detail
