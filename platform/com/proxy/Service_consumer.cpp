/*
 * Carries calls and event subscriptions of one service instance over a connection that is made on
 * demand. Track files each request under its session id; a reply, a timeout, the end of the
 * connection or a shutdown later looks the entry up. Whoever takes an entry out of m_pending under
 * m_mutex alone decides its outcome, which is why a completion cannot run twice. Completions run
 * after m_mutex is released. The subscribed event numbers outlive a connection and are sent again
 * on the next one. In this code m_mutex and m_sinkMutex are taken one after the other, never
 * nested.
 */
#include "platform/com/proxy/Service_consumer.h"

#include "platform/com/Com_log.h"
#include "platform/com/binding/Communication_error.h"
#include "platform/com/runtime/Runtime.h"
#include "platform/com/transport/Control_message.h"

namespace rin::com::someip {

// The callbacks get their weak references from weak_from_this, which needs an object owned by a
// shared_ptr. The private constructor rules out std::make_shared.
std::shared_ptr<Service_consumer> Service_consumer::Create(const Service_handle& handle) {
    return std::shared_ptr<Service_consumer>(new Service_consumer(handle));
}

Service_consumer::Service_consumer(const Service_handle& handle)
    : m_handle(handle),
      m_clientId(Runtime::Instance().NextClientId()),
      m_label(handle.Deployment().service + " instance " + handle.Deployment().instance) {}

// The weak references have expired by now, so timer and connection callbacks that still fire do
// nothing; Shutdown completes what is left.
Service_consumer::~Service_consumer() { Shutdown(); }

void Service_consumer::Call(std::uint16_t methodId, std::vector<std::uint8_t> payload, Completion completion) {
    using rin::com::cpp_binding::Communication_error;
    if (payload.size() > m_handle.Deployment().maxPayloadSize) {
        throw Communication_error(Return_code::E_NOT_OK, m_label + ": request of " + std::to_string(payload.size()) +
                                                             " bytes exceeds the message size cap");
    }
    std::shared_ptr<Connection> connection;
    Message request;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_shutdown) {
            connection = Connected();
        }
        // Thrown before Track, so the completion is not kept and the exception is the only report
        // of the failure.
        if (!connection) {
            throw Communication_error(Return_code::E_NOT_REACHABLE, m_label + " is not reachable");
        }
        // Tracked before it is sent, because a fast reply would otherwise find no entry and be
        // dropped.
        request = Track(methodId, std::move(payload), *connection, std::move(completion));
    }
    if (!connection->Send(request)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Finding the entry means that nobody has completed the call, so it is withdrawn and the
        // caller gets the exception instead of the completion.
        const auto pending = m_pending.find(request.sessionId);
        if (pending != m_pending.end()) {
            Runtime::Instance().Timer().Cancel(pending->second.timer);
            m_pending.erase(pending);
            lock.unlock();
            throw Communication_error(Return_code::E_NOT_REACHABLE, m_label + ": the connection ended");
        }
        // Otherwise the end of the connection has already completed the call.
    }
}

Message Service_consumer::Track(std::uint16_t methodId, std::vector<std::uint8_t> payload,
                                const Connection& connection, Completion completion) {
    do {
        // Session ids run from 1 to 65535 and skip 0: from 65534 the next is 65535, then 65535 %
        // 65535 + 1 gives 1. Ids still waiting for a reply are passed over, since a reply is
        // matched by this id alone.
        m_session = static_cast<std::uint16_t>(m_session % 0xFFFF + 1);
    } while (m_pending.count(m_session) != 0);
    Message request;
    request.serviceId = m_handle.Deployment().serviceId;
    request.methodId = methodId;
    request.clientId = m_clientId;
    request.sessionId = m_session;
    request.interfaceVersion = m_handle.Deployment().interfaceVersion;
    request.type = Message_type::REQUEST;
    request.payload = std::move(payload);
    std::weak_ptr<Service_consumer> weak = weak_from_this();
    const std::uint16_t session = m_session;
    // The timer holds only a weak reference, so a waiting timeout does not keep the consumer
    // alive. Expire needs m_mutex, which the caller of Track holds, so it cannot look for the
    // session before the entry below exists.
    const auto timer = Runtime::Instance().Timer().Schedule(
        Deadline_timer::Clock::now() + m_handle.Deployment().timeout, [weak, session] {
            if (const auto self = weak.lock()) {
                self->Expire(session);
            }
        });
    // The connection's address serves only for comparison in Closed and is not dereferenced.
    m_pending.emplace(session, Pending{std::move(completion), timer, &connection});
    return request;
}

std::shared_ptr<Connection> Service_consumer::Connected() {
    if (m_connection && m_connection->IsOpen()) {
        return m_connection;
    }
    // The attempt is made with m_mutex held, so two callers cannot open two connections at the
    // same time; others that need the mutex wait for it.
    Socket socket = Socket::Connect(m_handle.Deployment().endpoint);
    if (!socket.IsValid()) {
        return nullptr;
    }
    std::weak_ptr<Service_consumer> weak = weak_from_this();
    Connection::Callbacks callbacks;
    // The consumer owns the connection, so a strong reference in its callbacks would form a cycle
    // and neither would be destroyed.
    callbacks.onMessage = [weak](Connection&, Message&& message) {
        if (const auto self = weak.lock()) {
            self->Receive(std::move(message));
        }
    };
    callbacks.onClosed = [weak](Connection& connection) {
        if (const auto self = weak.lock()) {
            self->Closed(connection);
        }
    };
    m_connection = Connection::Start(std::move(socket), m_handle.Deployment().maxPayloadSize, std::move(callbacks),
                                     m_label + " client " + std::to_string(m_clientId));
    // No subscribe request has gone out on this new connection yet, so every event in m_subscribed
    // is requested here, including one that Subscribe has just added.
    for (const std::uint16_t eventNumber : m_subscribed) {
        SendControl(*m_connection, Control_message::kSubscribeMethodId, eventNumber);
    }
    return m_connection;
}

void Service_consumer::SendControl(Connection& connection, std::uint16_t methodId, std::uint16_t eventNumber) {
    std::weak_ptr<Service_consumer> weak = weak_from_this();
    // Going through Track gives the request a timeout like a call's. The result of Send is not
    // looked at: the tracked entry still ends through Closed, Expire or Shutdown, and Acknowledge
    // gets the code.
    const Message request = Track(
        methodId, Control_message::EventPayload(static_cast<std::uint16_t>(Message::kEventIdFlag | eventNumber)),
        connection, [weak, methodId, eventNumber](const Call_result& result) {
            if (const auto self = weak.lock()) {
                self->Acknowledge(methodId, eventNumber, result.code);
            }
        });
    connection.Send(request);
}

void Service_consumer::Acknowledge(std::uint16_t methodId, std::uint16_t eventNumber, Return_code code) {
    const bool subscribing = methodId == Control_message::kSubscribeMethodId;
    // A lost connection is no failure of its own: the subscriptions are sent again on reconnection.
    if (code != Return_code::E_OK && code != Return_code::E_NOT_REACHABLE) {
        ComLog().LogWarn() << "Service_consumer " << m_label << (subscribing ? ": subscription" : ": unsubscription")
                           << " of event " << eventNumber << " failed: " << ReturnCodeName(code);
    }
    if (code == Return_code::E_OK && subscribing) {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        // The event may have been unsubscribed while the answer was on its way; then there is no
        // sink left to tell.
        const auto sink = m_sinks.find(eventNumber);
        if (sink != m_sinks.end()) {
            sink->second->Acknowledged();
        }
    }
}

void Service_consumer::Subscribe(std::uint16_t eventNumber, Event_sink& sink) {
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        // The sink is entered before the request goes out, so that the first notification already
        // finds it.
        m_sinks[eventNumber] = &sink;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Subscribing an event again replaces its sink above but sends no second request.
    if (m_shutdown || !m_subscribed.insert(eventNumber).second) {
        return;
    }
    // Only an already open connection needs the request sent here. Connected sends it itself when
    // it makes a new one, so doing both would subscribe twice.
    if (m_connection && m_connection->IsOpen()) {
        SendControl(*m_connection, Control_message::kSubscribeMethodId, eventNumber);
    } else if (!Connected()) {
        ScheduleReconnect();
    }
}

void Service_consumer::Unsubscribe(std::uint16_t eventNumber) {
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        // Receive holds m_sinkMutex while it delivers, so this waits for a delivery in progress.
        // For the same reason a sink must not call Unsubscribe from within its Receive.
        m_sinks.erase(eventNumber);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_subscribed.erase(eventNumber) != 0 && m_connection && m_connection->IsOpen()) {
        SendControl(*m_connection, Control_message::kUnsubscribeMethodId, eventNumber);
    }
}

void Service_consumer::ScheduleReconnect() {
    // At most one reconnect timer is outstanding, however many callers ask for one. It is not
    // cancelled; Reconnect checks again whether it is still needed.
    if (m_reconnectScheduled) {
        return;
    }
    m_reconnectScheduled = true;
    std::weak_ptr<Service_consumer> weak = weak_from_this();
    Runtime::Instance().Timer().Schedule(Deadline_timer::Clock::now() + m_handle.Deployment().retryInterval, [weak] {
        if (const auto self = weak.lock()) {
            self->Reconnect();
        }
    });
}

void Service_consumer::Reconnect() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared first, or the ScheduleReconnect below would return at once and the retries would
    // end.
    m_reconnectScheduled = false;
    if (m_shutdown || m_subscribed.empty()) {
        return;
    }
    if (!Connected()) {
        ScheduleReconnect();
    }
}

void Service_consumer::Expire(std::uint16_t session) {
    Completion completion;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto pending = m_pending.find(session);
        // A reply, the end of the connection or a shutdown got to the entry first and has taken
        // over its outcome.
        if (pending == m_pending.end()) {
            return;
        }
        completion = std::move(pending->second.completion);
        m_pending.erase(pending);
    }
    ComLog().LogWarn() << "Service_consumer " << m_label << ": no reply to request " << session << " within "
                       << m_handle.Deployment().timeout.count() << " ms";
    // Run without m_mutex, since a completion may issue another Call, which locks it.
    completion(Call_result{Return_code::E_TIMEOUT, {}});
}

void Service_consumer::Receive(Message&& message) {
    if (message.protocolVersion != Message::kProtocolVersion || message.serviceId != m_handle.Deployment().serviceId) {
        ComLog().LogWarn() << "Service_consumer " << m_label << ": ignored a message of service " << message.serviceId
                           << ", protocol version " << message.protocolVersion;
        return;
    }
    if (message.type == Message_type::NOTIFICATION && (message.methodId & Message::kEventIdFlag) != 0) {
        // A notification carries the event number with the event flag set in its method id;
        // clearing the flag gives the key used in m_sinks. A notification without a sink is
        // dropped silently.
        const auto eventNumber = static_cast<std::uint16_t>(message.methodId & ~Message::kEventIdFlag);
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        const auto sink = m_sinks.find(eventNumber);
        if (sink != m_sinks.end()) {
            sink->second->Receive(message.payload);
        }
        return;
    }
    if (message.type != Message_type::RESPONSE && message.type != Message_type::ERROR) {
        ComLog().LogWarn() << "Service_consumer " << m_label << ": ignored a message of type "
                           << static_cast<unsigned>(message.type);
        return;
    }
    Completion completion;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto pending = m_pending.find(message.sessionId);
        if (pending == m_pending.end()) {
            // Its call has already timed out.
            return;
        }
        Runtime::Instance().Timer().Cancel(pending->second.timer);
        completion = std::move(pending->second.completion);
        m_pending.erase(pending);
    }
    Return_code code = message.returnCode;
    // An error message that carries E_OK must not look like success to the completion.
    if (message.type == Message_type::ERROR && code == Return_code::E_OK) {
        code = Return_code::E_NOT_OK;
    }
    completion(Call_result{code, std::move(message.payload)});
}

void Service_consumer::Closed(const Connection& connection) {
    std::vector<Completion> failed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Connected may already have put a new connection in place of the one that ended; that one
        // must stay.
        if (m_connection.get() == &connection) {
            m_connection.reset();
        }
        for (auto pending = m_pending.begin(); pending != m_pending.end();) {
            // Only requests sent on the ended connection fail. If sessions 5 and 6 went out on it
            // and 7 on its successor, 7 keeps waiting.
            if (pending->second.connection == &connection) {
                Runtime::Instance().Timer().Cancel(pending->second.timer);
                failed.push_back(std::move(pending->second.completion));
                pending = m_pending.erase(pending);
            } else {
                ++pending;
            }
        }
        // Without subscriptions nothing is scheduled, and the next Call connects by itself. If a
        // new connection is already open, Reconnect finds it and leaves it as it is.
        if (!m_shutdown && !m_subscribed.empty()) {
            ScheduleReconnect();
        }
    }
    for (auto& completion : failed) {
        completion(Call_result{Return_code::E_NOT_REACHABLE, {}});
    }
}

void Service_consumer::Shutdown() {
    std::shared_ptr<Connection> connection;
    std::map<std::uint16_t, Pending> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A repeated call, such as the destructor's after an explicit Shutdown, has nothing left
        // to do.
        if (m_shutdown) {
            return;
        }
        m_shutdown = true;
        connection = std::move(m_connection);
        // Emptying m_pending under the lock leaves nothing for a late reply, timeout or Closed to
        // complete, so the calls below get their result once.
        pending.swap(m_pending);
        m_subscribed.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        m_sinks.clear();
    }
    for (const auto& entry : pending) {
        Runtime::Instance().Timer().Cancel(entry.second.timer);
    }
    if (connection) {
        // Called without m_mutex, which Closed has to lock.
        connection->Close(false);
    }
    for (auto& entry : pending) {
        entry.second.completion(Call_result{Return_code::E_NOT_REACHABLE, {}});
    }
}

}  // namespace rin::com::someip
