#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/com/binding/Method_call_processing_mode.h"
#include "platform/com/runtime/Instance_id.h"
#include "platform/com/runtime/Method_processor.h"
#include "platform/com/skeleton/Call_budget.h"
#include "platform/com/skeleton/Call_gate.h"
#include "platform/com/skeleton/Reply_channel.h"
#include "platform/com/transport/Acceptor.h"
#include "platform/com/transport/Connection.h"
#include "platform/com/transport/Service_deployment.h"
#include "platform/log/LogThrottle.h"

namespace rin::com::someip {

// The service side of one deployed service instance, on bytes: its methods
// and events, the offer checks, the listening endpoint, the connections of
// its clients with their subscriptions, and the dispatch of received calls to
// their handlers through the processing mode. Skeleton members put types on
// top of it; the pnc-someip tool uses it directly.
//
// Method ids are the interface's method numbers; an event number n goes on
// the wire as event id 0x8000 + n.
//
// Against broken or hostile peers (limits from the deployment): a connection
// beyond the endpoint's cap takes the place of the oldest one that has not yet
// sent a message, or is closed at once when there is none; a connection that
// sends no message within its first-message timeout is closed; a call beyond the service's
// budget of queued calls is answered E_NOT_READY and the connection stays;
// faults of peers are logged through one throttle of the service.
class Service_provider {
public:
    using Method_handler = std::function<void(const std::vector<std::uint8_t>& payload, const Reply_channel& reply)>;

    // Looks the instance up in the deployment; when it is not deployed (or the deployment cannot be read)
    // logs the reason and throws std::invalid_argument.
    Service_provider(std::string service, const nuva::com::runtime::Instance_id& instance,
                     rin::com::cpp_binding::Method_call_processing_mode mode);
    // Stops offering.
    ~Service_provider();
    Service_provider(const Service_provider&) = delete;
    Service_provider& operator=(const Service_provider&) = delete;

    // A method that needs a handler by the time the service is offered.
    void AddMethod(std::uint16_t methodId);
    // A field getter: without a handler, it answers with the field's current value. Its notifier is
    // declared first.
    void AddFieldGetter(std::uint16_t methodId, std::uint16_t eventNumber);
    void AddEvent(std::uint16_t eventNumber, bool isFieldNotifier);
    // Handlers may be set or replaced while the service is offered.
    void SetMethodHandler(std::uint16_t methodId, Method_handler handler);

    // Stores the field's value and queues it for every subscriber; never waits for a subscriber.
    // A value above the message size cap is logged and neither stored nor sent.
    void UpdateField(std::uint16_t eventNumber, std::vector<std::uint8_t> value);
    // Queues an event sample for every subscriber.
    void SendEvent(std::uint16_t eventNumber, std::vector<std::uint8_t> value);

    // Runs the offer checks (every method has a handler, every field notifier a value, every field getter
    // a handler or a value) and starts listening. Throws std::runtime_error naming what failed.
    void Offer();
    // Stops accepting, answers new calls with E_NOT_READY, waits for the calls in flight (except the
    // caller's own), then closes the connections. Does nothing when not offered.
    void StopOffer();

private:
    struct Method_entry {
        Method_handler handler;
        std::optional<std::uint16_t> fieldNotifier;
    };
    struct Event_entry {
        bool isFieldNotifier = false;
        std::optional<std::vector<std::uint8_t>> value;
        std::set<Connection*> subscribers;
    };

    void CheckEventNumber(std::uint16_t eventNumber) const;
    std::vector<std::string> OfferProblems() const;
    void Accept(Socket socket);
    // With m_mutex held by `lock`, which it releases while it closes a connection (the offer may end
    // meanwhile): closes the oldest connections that have sent no message while the cap is reached; false
    // when it is still reached.
    bool MakeRoom(std::unique_lock<std::mutex>& lock);
    void Receive(const std::shared_ptr<Connection>& connection, Message&& request);
    void ReceiveControl(const std::shared_ptr<Connection>& connection, const Message& request,
                        const Reply_channel& reply);
    void Dispatch(Method_handler handler, std::vector<std::uint8_t> payload, const Reply_channel& reply);
    void Forget(Connection* connection);
    // Queues a notification for every subscriber of the event; with m_mutex held.
    void Notify(std::uint16_t eventNumber, Event_entry& entry, const std::vector<std::uint8_t>& value);
    Message Notification(std::uint16_t eventNumber, const std::vector<std::uint8_t>& value);

    Service_deployment m_deployment;
    std::string m_label;
    std::unique_ptr<Method_processor> m_processor;
    std::shared_ptr<Call_gate> m_gate;
    std::shared_ptr<Call_budget> m_budget;
    std::shared_ptr<ara::log::LogThrottle> m_peerFaults;

    mutable std::mutex m_mutex;
    std::map<std::uint16_t, Method_entry> m_methods;
    std::map<std::uint16_t, Event_entry> m_events;
    std::map<Connection*, std::shared_ptr<Connection>> m_connections;
    std::unique_ptr<Acceptor> m_acceptor;
    bool m_offered = false;
    std::uint16_t m_notificationSession = 0;
    std::size_t m_connectionCount = 0;
};

}  // namespace rin::com::someip
