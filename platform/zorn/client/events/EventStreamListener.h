#pragma once

#include <string>

#include "platform/zorn/client/rest/SubscriptionState.h"
#include "platform/zorn/common/rest/ogm/Object.h"

namespace zorn::detail {

// Hears what an EventStream receives, on the stream's thread: the events
// read together one after another, then that they were all read.
class EventStreamListener {
public:
    virtual ~EventStreamListener() = default;
    // "snapshot", "add", "update" or "delete" with the event's data.
    virtual void OnStreamEvent(const std::string& type, const ara::rest::ogm::Object& data) = 0;
    // The events read together have all come: a listener that held back
    // telling of what they changed tells of it now.
    virtual void OnStreamEventsRead() {}
    virtual void OnStreamState(ara::rest::SubscriptionState state) = 0;
};

}  // namespace zorn::detail
