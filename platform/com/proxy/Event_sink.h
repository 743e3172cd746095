#pragma once

#include <cstdint>
#include <vector>

namespace rin::com::someip {

// Receives the samples of one subscribed event.
class Event_sink {
public:
    virtual ~Event_sink() = default;
    // On the connection's thread, one sample at a time.
    virtual void Receive(const std::vector<std::uint8_t>& sample) = 0;
    // The service has acknowledged the subscription (again after each reconnection).
    virtual void Acknowledged() {}
};

}  // namespace rin::com::someip
