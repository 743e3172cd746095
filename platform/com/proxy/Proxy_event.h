#pragma once

#include "platform/com/proxy/Event_receiver.h"

namespace ara::com::internal::proxy {

// An event of a proxy, for the event description `Event` (event_id, SampleType).
template <typename Event>
class Proxy_event : public Event_receiver<typename Event::SampleType> {
public:
    explicit Proxy_event(rin::com::someip::Service_consumer& consumer)
        : Event_receiver<typename Event::SampleType>(consumer, Event::event_id) {}
};

}  // namespace ara::com::internal::proxy
