/*
 * Serves one deployed service instance. Declarations fill the method and event tables, Offer
 * checks them and opens the acceptor, and accepted connections hand their messages to Receive,
 * which answers directly or dispatches a call to the processor. Events go the other way, from
 * UpdateField or SendEvent through Notify to the subscribed connections. m_mutex guards the
 * tables, the connections and the offered flag; it is released before a handler is dispatched and
 * before StopOffer and MakeRoom wait, because the threads they wait for may need it.
 */
#include "platform/com/skeleton/Service_provider.h"

#include <stdexcept>
#include <string>

#include "platform/com/Com_log.h"
#include "platform/com/runtime/Parallel_method_processor.h"
#include "platform/com/runtime/Runtime.h"
#include "platform/com/runtime/Sequential_method_processor.h"
#include "platform/com/transport/Control_message.h"
#include "platform/com/transport/Deployment.h"

namespace rin::com::someip {
namespace {

Service_deployment LookUp(const std::string& service, const nuva::com::runtime::Instance_id& instance) {
    try {
        const Deployment deployment = Deployment::Load();
        const Service_deployment* found = deployment.Find(service, instance.ToString());
        if (found == nullptr) {
            throw std::invalid_argument(service + " instance " + instance.ToString() + " is not deployed in " +
                                        deployment.Origin());
        }
        // Returned by value, because the deployment it was found in ends with this function.
        return *found;
    } catch (const std::invalid_argument& error) {
        ComLog().LogError() << "Service_provider: " << error.what();
        throw;
    }
}

// A mode other than parallel gets the sequential processor; both kinds work on the runtime's
// workers.
std::unique_ptr<Method_processor> MakeProcessor(rin::com::cpp_binding::Method_call_processing_mode mode) {
    Thread_pool& workers = Runtime::Instance().Workers();
    if (mode == rin::com::cpp_binding::Method_call_processing_mode::parallel) {
        return std::make_unique<Parallel_method_processor>(workers);
    }
    return std::make_unique<Sequential_method_processor>(workers);
}

}  // namespace

// Members are initialised in the order the class declares them, so m_deployment has to be declared
// before m_label and m_budget, which read it. An instance that is not deployed makes the
// constructor throw std::invalid_argument.
Service_provider::Service_provider(std::string service, const nuva::com::runtime::Instance_id& instance,
                                   rin::com::cpp_binding::Method_call_processing_mode mode)
    : m_deployment(LookUp(service, instance)),
      m_label(m_deployment.service + " instance " + m_deployment.instance),
      m_processor(MakeProcessor(mode)),
      m_gate(std::make_shared<Call_gate>()),
      m_budget(std::make_shared<Call_budget>(m_deployment.limits.maxQueuedCalls,
                                             m_deployment.limits.maxQueuedCallBytes)),
      m_peerFaults(std::make_shared<ara::log::LogThrottle>()) {}

// The acceptor and connection callbacks hold a bare this, so the offer is ended before the members
// go.
Service_provider::~Service_provider() { StopOffer(); }

void Service_provider::AddMethod(std::uint16_t methodId) {
    // Receive hands control ids to ReceiveControl before it looks at m_methods, so a method under
    // such an id could not be reached. Ids with the event flag are the ones notifications carry.
    if (Control_message::IsControl(methodId) || (methodId & Message::kEventIdFlag) != 0) {
        throw std::logic_error(m_label + ": method id " + std::to_string(methodId) + " is reserved");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_methods.emplace(methodId, Method_entry{}).second) {
        throw std::logic_error(m_label + ": method " + std::to_string(methodId) + " is declared twice");
    }
}

// Ties a getter to its notifier, so that Receive can answer from the stored field value when no
// get handler is set.
void Service_provider::AddFieldGetter(std::uint16_t methodId, std::uint16_t eventNumber) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto event = m_events.find(eventNumber);
        if (event == m_events.end() || !event->second.isFieldNotifier) {
            throw std::logic_error(m_label + ": field getter " + std::to_string(methodId) + " needs field notifier " +
                                   std::to_string(eventNumber) + " declared first");
        }
    }
    // AddMethod locks m_mutex itself and std::mutex is not recursive, so the lock is given up
    // before this call and taken again after it.
    AddMethod(methodId);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_methods[methodId].fieldNotifier = eventNumber;
}

void Service_provider::AddEvent(std::uint16_t eventNumber, bool isFieldNotifier) {
    CheckEventNumber(eventNumber);
    std::lock_guard<std::mutex> lock(m_mutex);
    Event_entry entry;
    entry.isFieldNotifier = isFieldNotifier;
    if (!m_events.emplace(eventNumber, std::move(entry)).second) {
        throw std::logic_error(m_label + ": event " + std::to_string(eventNumber) + " is declared twice");
    }
}

// The flag bit must be free in an event number: Notification sets it to form the id on the wire,
// and ReceiveControl clears it to get back to the number.
void Service_provider::CheckEventNumber(std::uint16_t eventNumber) const {
    if ((eventNumber & Message::kEventIdFlag) != 0) {
        throw std::logic_error(m_label + ": event number " + std::to_string(eventNumber) + " is out of range");
    }
}

// May replace an earlier handler. Receive copies the handler when it dispatches a call, so calls
// already queued still run the old one. An empty handler counts as none.
void Service_provider::SetMethodHandler(std::uint16_t methodId, Method_handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_methods.find(methodId);
    if (found == m_methods.end()) {
        throw std::logic_error(m_label + ": method " + std::to_string(methodId) + " is not declared");
    }
    found->second.handler = std::move(handler);
}

// Works before the offer too: with no subscribers it just stores the value, which the offer check
// asks of each field notifier. An oversized value leaves the old one in place.
void Service_provider::UpdateField(std::uint16_t eventNumber, std::vector<std::uint8_t> value) {
    if (value.size() > m_deployment.maxPayloadSize) {
        ComLog().LogError() << "Service_provider " << m_label << ": value of " << value.size()
                            << " bytes for event " << eventNumber << " exceeds the message size cap; not updated";
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_events.find(eventNumber);
    if (found == m_events.end() || !found->second.isFieldNotifier) {
        ComLog().LogError() << "Service_provider " << m_label << ": event " << eventNumber << " is no field notifier";
        return;
    }
    // Sending and storing happen under one lock, so a new subscriber gets this value either as its
    // first one or as a notification after the older one. The move comes last, because Notify
    // still reads the value.
    Notify(eventNumber, found->second, value);
    found->second.value = std::move(value);
}

// Stores nothing, unlike UpdateField, so a sample sent while nobody is subscribed reaches nobody
// later.
void Service_provider::SendEvent(std::uint16_t eventNumber, std::vector<std::uint8_t> value) {
    if (value.size() > m_deployment.maxPayloadSize) {
        ComLog().LogError() << "Service_provider " << m_label << ": sample of " << value.size()
                            << " bytes for event " << eventNumber << " exceeds the message size cap; not sent";
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_events.find(eventNumber);
    if (found == m_events.end()) {
        ComLog().LogError() << "Service_provider " << m_label << ": event " << eventNumber << " is not declared";
        return;
    }
    Notify(eventNumber, found->second, value);
}

// The caller holds m_mutex, which guards the subscribers, the connections and the session counter.
void Service_provider::Notify(std::uint16_t eventNumber, Event_entry& entry, const std::vector<std::uint8_t>& value) {
    if (entry.subscribers.empty()) {
        return;
    }
    // Encoded once, so the subscribers all get the same bytes with the same session id.
    const std::vector<std::uint8_t> bytes = Notification(eventNumber, value).Encode();
    for (Connection* subscriber : entry.subscribers) {
        // Subscribers are bare pointers that serve as keys; the connection is used only through
        // the shared pointer that m_connections owns.
        const auto connection = m_connections.find(subscriber);
        if (connection != m_connections.end()) {
            connection->second->SendEncoded(bytes);
        }
    }
}

Message Service_provider::Notification(std::uint16_t eventNumber, const std::vector<std::uint8_t>& value) {
    Message notification;
    notification.serviceId = m_deployment.serviceId;
    notification.methodId = static_cast<std::uint16_t>(Message::kEventIdFlag | eventNumber);
    // Counts from 1 to 0xFFFF and never gives 0: 0xFFFE is followed by 0xFFFF, and 0xFFFF % 0xFFFF
    // + 1 starts again at 1. The events of this provider share the counter, so the caller must
    // hold m_mutex.
    m_notificationSession = static_cast<std::uint16_t>(m_notificationSession % 0xFFFF + 1);
    notification.sessionId = m_notificationSession;
    notification.interfaceVersion = m_deployment.interfaceVersion;
    notification.type = Message_type::NOTIFICATION;
    notification.payload = value;
    return notification;
}

// Gathers all problems instead of stopping at the first, so one failed offer names them together.
// Needs m_mutex held. A notifier without value whose getter has no handler yields two entries, one
// for each.
std::vector<std::string> Service_provider::OfferProblems() const {
    std::vector<std::string> problems;
    for (const auto& [methodId, method] : m_methods) {
        if (method.handler) {
            continue;
        }
        if (!method.fieldNotifier) {
            problems.push_back("method " + std::to_string(methodId) + " has no handler");
        } else if (!m_events.at(*method.fieldNotifier).value) {
            problems.push_back("field getter " + std::to_string(methodId) + " has neither a get handler nor a value");
        }
    }
    for (const auto& [eventNumber, event] : m_events) {
        if (event.isFieldNotifier && !event.value) {
            problems.push_back("field notifier " + std::to_string(eventNumber) + " has no value");
        }
    }
    return problems;
}

// Does nothing when already offered. If a check or the listening fails, m_offered stays false and
// the offer can be tried again.
void Service_provider::Offer() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_offered) {
        return;
    }
    const auto problems = OfferProblems();
    if (!problems.empty()) {
        std::string text;
        for (const auto& problem : problems) {
            ComLog().LogError() << "Service_provider " << m_label << ": offer check failed: " << problem;
            text += (text.empty() ? "" : "; ") + problem;
        }
        throw std::runtime_error("OfferService of " + m_label + ": " + text);
    }
    try {
        // A connection accepted before this function ends waits in Accept for m_mutex, so it finds
        // m_offered set and is not dropped.
        m_acceptor = std::make_unique<Acceptor>(m_deployment.endpoint, m_deployment.socketMode,
                                                [this](Socket socket) { Accept(std::move(socket)); });
    } catch (const std::exception& error) {
        ComLog().LogError() << "Service_provider " << m_label << ": cannot listen at "
                            << m_deployment.endpoint.Text() << ": " << error.what();
        throw std::runtime_error("OfferService of " + m_label + ": " + error.what());
    }
    m_offered = true;
    ComLog().LogInfo() << "Service_provider " << m_label << ": offered at " << m_deployment.endpoint.Text();
}

// The order matters: refuse new work, stop accepting, wait for running calls, then close the
// connections. Handlers and field values stay, so the service can be offered again.
void Service_provider::StopOffer() {
    std::unique_ptr<Acceptor> acceptor;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_offered) {
            return;
        }
        // From here Receive turns away calls of declared methods with E_NOT_READY, and Accept
        // drops new sockets.
        m_offered = false;
        acceptor = std::move(m_acceptor);
    }
    // Destroyed without holding m_mutex, since an Accept still in progress needs that mutex to
    // finish.
    acceptor.reset();
    // Done while the connections are open, so that running handlers can still send their answers
    // and queued calls can be refused with E_NOT_READY.
    m_gate->EndOffer();
    std::map<Connection*, std::shared_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out under the lock but closed without it, because a closing connection calls
        // Forget, which locks m_mutex. Forget then finds nothing left to erase, which does no
        // harm.
        connections.swap(m_connections);
        for (auto& event : m_events) {
            event.second.subscribers.clear();
        }
    }
    for (auto& connection : connections) {
        connection.second->Close(true);
    }
    ComLog().LogInfo() << "Service_provider " << m_label << ": no longer offered";
}

void Service_provider::Accept(Socket socket) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_offered) {
        return;
    }
    const bool room = MakeRoom(lock);
    // MakeRoom may have released the lock, and the offer may have ended meanwhile; a connection
    // must not be added after that.
    if (!m_offered) {
        return;
    }
    if (!room) {
        LogPeerFault(*m_peerFaults, "Service_provider " + m_label,
                     "refused a connection beyond " + std::to_string(m_deployment.limits.maxConnections) +
                         " open ones");
        return;
    }
    Connection::Callbacks callbacks;
    callbacks.onMessage = [this](Connection& connection, Message&& request) {
        Receive(connection.shared_from_this(), std::move(request));
    };
    callbacks.onClosed = [this](Connection& connection) { Forget(&connection); };
    // The new connection may call back at once, but Forget and the table lookups in Receive wait
    // for m_mutex, held until the entry is in m_connections. One that ends immediately is thus
    // added first and erased afterwards.
    auto connection = Connection::Start(std::move(socket), m_deployment.maxPayloadSize, std::move(callbacks),
                                        m_label + " peer " + std::to_string(++m_connectionCount),
                                        m_deployment.limits.readTimeout, m_peerFaults,
                                        m_deployment.limits.firstMessageTimeout);
    m_connections.emplace(connection.get(), connection);
}

// Enters and returns with the lock held, but may release it in between, so the caller must check
// its state again. With a limit of 3 and silent connections started at times 10 and 20 beside one
// that has already sent a message, the one from 10 is closed. If none is silent, the newcomer is
// refused.
bool Service_provider::MakeRoom(std::unique_lock<std::mutex>& lock) {
    while (m_offered && m_connections.size() >= m_deployment.limits.maxConnections) {
        // A shared pointer, so the connection stays alive while the lock is released, even if
        // Forget erases its entry.
        std::shared_ptr<Connection> oldest;
        for (const auto& entry : m_connections) {
            const auto& connection = entry.second;
            if (connection->IsSilent() && (!oldest || connection->Started() < oldest->Started())) {
                oldest = connection;
            }
        }
        if (!oldest) {
            return false;
        }
        // Closing waits for the connection's thread, whose end takes m_mutex to forget the connection.
        lock.unlock();
        const bool closed = oldest->CloseIfSilent();
        lock.lock();
        if (closed) {
            LogPeerFault(*m_peerFaults, "Service_provider " + m_label,
                         "closed the oldest connection that had sent no message, to make room for a new one");
        }
    }
    // Counted again, because the loop also ends when the offer does, with the table perhaps still
    // full.
    return m_connections.size() < m_deployment.limits.maxConnections;
}

// The subscriptions go together with the connection, so that a later connection at the same
// address does not inherit them.
void Service_provider::Forget(Connection* connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.erase(connection);
    for (auto& event : m_events) {
        event.second.subscribers.erase(connection);
    }
}

// Checks run from the outside in: message type, protocol version, service, interface version, then
// method. A message that is not a request is reported but gets no reply; the later checks each
// answer with their own code.
void Service_provider::Receive(const std::shared_ptr<Connection>& connection, Message&& request) {
    if (request.type != Message_type::REQUEST && request.type != Message_type::REQUEST_NO_RETURN) {
        connection->ReportPeerFault("ignored a message of type " + std::to_string(static_cast<unsigned>(request.type)));
        return;
    }
    const Reply_channel reply(connection, request, m_deployment.maxPayloadSize, m_label);
    if (request.protocolVersion != Message::kProtocolVersion) {
        reply.SendError(Return_code::E_WRONG_PROTOCOL_VERSION);
        return;
    }
    if (request.serviceId != m_deployment.serviceId) {
        reply.SendError(Return_code::E_UNKNOWN_SERVICE);
        return;
    }
    if (request.interfaceVersion != m_deployment.interfaceVersion) {
        reply.SendError(Return_code::E_WRONG_INTERFACE_VERSION);
        return;
    }
    if (Control_message::IsControl(request.methodId)) {
        ReceiveControl(connection, request, reply);
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto found = m_methods.find(request.methodId);
    if (found == m_methods.end()) {
        lock.unlock();
        connection->ReportPeerFault("call of unknown method " + std::to_string(request.methodId));
        reply.SendError(Return_code::E_UNKNOWN_METHOD);
        return;
    }
    if (!m_offered) {
        lock.unlock();
        reply.SendError(Return_code::E_NOT_READY);
        return;
    }
    if (!found->second.handler) {
        // Copied under the lock, since UpdateField may replace the stored value as soon as it is
        // released.
        const std::optional<std::vector<std::uint8_t>> current =
            found->second.fieldNotifier ? m_events.at(*found->second.fieldNotifier).value : std::nullopt;
        lock.unlock();
        if (!current) {
            reply.SendError(Return_code::E_NOT_READY);
            return;
        }
        // A field without get handler answers with its current value.
        reply.SendResponse(*current);
        return;
    }
    // Must come before the payload is moved into the task, as its size is what is charged. With a
    // byte limit of 100 and 70 taken, a call of 30 bytes fits and one of 31 is refused. The share
    // travels in the task and is given back once the last copy is gone.
    auto share = m_budget->Take(request.payload.size());
    if (!share) {
        lock.unlock();
        connection->ReportPeerFault("busy: " + std::to_string(m_deployment.limits.maxQueuedCalls) +
                                    " calls or their bytes are queued; answered a call of method " +
                                    std::to_string(request.methodId) + " E_NOT_READY");
        reply.SendError(Return_code::E_NOT_READY);
        return;
    }
    // The ticket is taken while the offer is known to stand, so StopOffer's wait covers this call.
    const std::uint64_t ticket = m_gate->Ticket();
    Method_handler handler = found->second.handler;
    // Released before dispatching, so that a handler can call UpdateField or SendEvent, which lock
    // m_mutex themselves.
    lock.unlock();
    // The task captures no this: label, id, payload and handler are its own, so it can run or be
    // dropped independently of the provider.
    m_processor->Dispatch([gate = m_gate, ticket, handler = std::move(handler), payload = std::move(request.payload),
                           reply, label = m_label, methodId = request.methodId, share = std::move(share)] {
        if (!gate->Enter(ticket)) {
            reply.SendError(Return_code::E_NOT_READY);
            return;
        }
        // Exceptions are all caught here so that Leave is reached; an entry left open would keep
        // EndOffer, and with it StopOffer, waiting forever.
        try {
            // A handler may return before it has answered, since reply can be copied and completed
            // later; the gate covers only the handler's own run.
            handler(payload, reply);
        } catch (const rin::com::cpp_binding::Application_error_exception& error) {
            reply.SendApplicationError(error);
        } catch (const std::exception& error) {
            ComLog().LogWarn() << "Service_provider " << label << ": handler of method " << methodId
                               << " threw: " << error.what();
            reply.SendError(Return_code::E_NOT_OK);
        } catch (...) {
            ComLog().LogWarn() << "Service_provider " << label << ": handler of method " << methodId
                               << " threw an unknown exception";
            reply.SendError(Return_code::E_NOT_OK);
        }
        gate->Leave();
    });
}

void Service_provider::ReceiveControl(const std::shared_ptr<Connection>& connection, const Message& request,
                                      const Reply_channel& reply) {
    const auto eventId = Control_message::ParseEventPayload(request.payload);
    if (!eventId) {
        reply.SendError(Return_code::E_MALFORMED_MESSAGE);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint16_t eventNumber = *eventId & static_cast<std::uint16_t>(~Message::kEventIdFlag);
    // An id without the event flag counts as unknown, even if its number matches a declared event.
    const auto found = (*eventId & Message::kEventIdFlag) != 0 ? m_events.find(eventNumber) : m_events.end();
    if (found == m_events.end() || (request.methodId != Control_message::kSubscribeMethodId &&
                                    request.methodId != Control_message::kUnsubscribeMethodId)) {
        reply.SendError(Return_code::E_UNKNOWN_METHOD);
        return;
    }
    // Unsubscribing is acknowledged even when the connection was not subscribed.
    if (request.methodId == Control_message::kUnsubscribeMethodId) {
        found->second.subscribers.erase(connection.get());
        reply.SendResponse({});
        return;
    }
    found->second.subscribers.insert(connection.get());
    // The acknowledgement goes first and the field's current value second, both under m_mutex, so
    // no notification from UpdateField can slip in between. Subscribing again sends the value
    // again; an event that is no field notifier starts with its next sample.
    reply.SendResponse({});
    if (found->second.isFieldNotifier && found->second.value) {
        connection->Send(Notification(eventNumber, *found->second.value));
    }
}

}  // namespace rin::com::someip
