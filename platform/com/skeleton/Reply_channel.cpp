/*
 * Builds the replies to one request and passes them through Send, which alone decides whether an
 * answer goes out. Copies share one state, so an answer given through one copy silences the
 * others.
 */
#include "platform/com/skeleton/Reply_channel.h"

namespace rin::com::someip {

Reply_channel::Reply_channel(std::weak_ptr<Connection> connection, const Message& request, std::size_t maxPayloadSize,
                             std::string label)
    : m_state(std::make_shared<State>()) {
    m_state->connection = std::move(connection);
    // Keeps a reply header made from the request, under the request's own type, by which Send
    // recognises a call without return.
    m_state->request = request.Reply(request.type, Return_code::E_OK);
    m_state->maxPayloadSize = maxPayloadSize;
    m_state->label = std::move(label);
}

void Reply_channel::SendResponse(std::vector<std::uint8_t> payload) const {
    if (payload.size() > m_state->maxPayloadSize) {
        ComLog().LogError() << "Service_provider " << m_state->label << ": answer of " << payload.size()
                            << " bytes to method " << m_state->request.methodId << " exceeds the message size cap";
        // Nothing has been marked as answered yet, so the error can still take the place of the
        // oversized response.
        SendError(Return_code::E_NOT_OK);
        return;
    }
    Send(Message_type::RESPONSE, Return_code::E_OK, std::move(payload));
}

void Reply_channel::SendError(Return_code code) const { Send(Message_type::ERROR, code, {}); }

void Reply_channel::SendApplicationError(const rin::com::cpp_binding::Application_error_exception& error) const {
    serialization::Serializer writer;
    writer.WriteUint8(error.error());
    error.serialize(writer);
    // An error that does not fit is reduced to a bare E_NOT_OK without its code or data.
    if (writer.Bytes().size() > m_state->maxPayloadSize) {
        SendError(Return_code::E_NOT_OK);
        return;
    }
    Send(Message_type::ERROR, Return_code::E_NOT_OK, writer.TakeBytes());
}

void Reply_channel::Send(Message_type type, Return_code code, std::vector<std::uint8_t> payload) const {
    // The exchange tests and sets the flag in one step, so of two threads that answer together
    // just one gets past it.
    if (m_state->answered.exchange(true) || m_state->request.type == Message_type::REQUEST_NO_RETURN) {
        return;
    }
    const auto connection = m_state->connection.lock();
    if (!connection) {
        return;
    }
    Message reply = m_state->request.Reply(type, code);
    reply.payload = std::move(payload);
    connection->Send(reply);
}

void Reply_channel::ReportPeerFault(const std::string& fault) const {
    if (const auto connection = m_state->connection.lock()) {
        connection->ReportPeerFault(fault);
    } else {
        ComLog().LogWarn() << "Service_provider " << m_state->label << ": " << fault;
    }
}

}  // namespace rin::com::someip
