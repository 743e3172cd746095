#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/com/proxy/Call_result.h"
#include "platform/com/proxy/Event_sink.h"
#include "platform/com/proxy/Service_handle.h"
#include "platform/com/runtime/Deadline_timer.h"
#include "platform/com/transport/Connection.h"

namespace rin::com::someip {

// The client side of one service instance, on bytes: its connection (made
// when needed, and again after it ended while events are subscribed), the
// calls waiting for a reply with their timeouts, and the event
// subscriptions. Proxy members put types on top of it; the pnc-someip tool
// uses it directly.
class Service_consumer : public std::enable_shared_from_this<Service_consumer> {
public:
    using Completion = std::function<void(Call_result)>;

    static std::shared_ptr<Service_consumer> Create(const Service_handle& handle);
    // Shuts down.
    ~Service_consumer();
    Service_consumer(const Service_consumer&) = delete;
    Service_consumer& operator=(const Service_consumer&) = delete;

    // Sends a request. `completion` runs exactly once, on a thread of the layer (see Call_result).
    // Throws rin::com::cpp_binding::Communication_error when the request cannot be sent at all: the
    // instance is not reachable, the consumer is shut down or the payload exceeds the message size cap.
    void Call(std::uint16_t methodId, std::vector<std::uint8_t> payload, Completion completion);

    // Subscribes the event for `sink`, now or as soon as the instance is reachable, and again after
    // every reconnection, until Unsubscribe.
    void Subscribe(std::uint16_t eventNumber, Event_sink& sink);
    // No sample reaches the sink once this returns.
    void Unsubscribe(std::uint16_t eventNumber);

    // Closes the connection and completes the calls in flight with E_NOT_REACHABLE; nothing is sent or
    // received afterwards.
    void Shutdown();

    const Service_handle& Handle() const { return m_handle; }

private:
    struct Pending {
        Completion completion;
        Deadline_timer::Id timer;
        const Connection* connection;
    };

    explicit Service_consumer(const Service_handle& handle);
    // With m_mutex held: the open connection, made when there is none; nullptr when not reachable.
    std::shared_ptr<Connection> Connected();
    // With m_mutex held: a request with the next session id, its completion tracked.
    Message Track(std::uint16_t methodId, std::vector<std::uint8_t> payload, const Connection& connection,
                  Completion completion);
    // With m_mutex held.
    void SendControl(Connection& connection, std::uint16_t methodId, std::uint16_t eventNumber);
    void Acknowledge(std::uint16_t methodId, std::uint16_t eventNumber, Return_code code);
    // With m_mutex held.
    void ScheduleReconnect();
    void Reconnect();
    void Expire(std::uint16_t session);
    void Receive(Message&& message);
    void Closed(const Connection& connection);

    Service_handle m_handle;
    std::uint16_t m_clientId;
    std::string m_label;

    std::mutex m_mutex;
    std::shared_ptr<Connection> m_connection;
    std::map<std::uint16_t, Pending> m_pending;
    std::set<std::uint16_t> m_subscribed;
    std::uint16_t m_session = 0;
    bool m_reconnectScheduled = false;
    bool m_shutdown = false;

    // Separate from m_mutex: delivering a sample must not wait for a call being sent, and Unsubscribe
    // must wait for a delivery in progress.
    std::mutex m_sinkMutex;
    std::map<std::uint16_t, Event_sink*> m_sinks;
};

}  // namespace rin::com::someip
