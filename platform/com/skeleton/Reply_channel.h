#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/com/Com_log.h"
#include "platform/com/binding/Application_error_exception.h"
#include "platform/com/future/Future.h"
#include "platform/com/serialization/Deserializer.h"
#include "platform/com/serialization/Serializer.h"
#include "platform/com/transport/Connection.h"
#include "platform/com/transport/Message.h"

namespace rin::com::someip {

// Answers one received request, at most once: copies share the answer, and
// whatever is sent after the first answer is dropped. A request sent without
// return gets no answer at all. When the connection is gone, nothing is sent.
class Reply_channel {
public:
    // `label` names the service instance in log lines; a payload above `maxPayloadSize` is answered with E_NOT_OK.
    Reply_channel(std::weak_ptr<Connection> connection, const Message& request, std::size_t maxPayloadSize,
                  std::string label);

    void SendResponse(std::vector<std::uint8_t> payload) const;
    void SendError(Return_code code) const;
    // An ERROR reply with E_NOT_OK whose payload is the error code followed by what the error serialises.
    void SendApplicationError(const rin::com::cpp_binding::Application_error_exception& error) const;

    // Decodes the request's arguments in order; a payload that does not decode is answered with
    // E_MALFORMED_MESSAGE and gives false.
    template <typename... Arguments>
    bool DecodeRequest(const std::vector<std::uint8_t>& payload, Arguments&... arguments) const;

    // Answers with the future's value, its application error or E_NOT_OK: at once when the future is
    // already satisfied, otherwise on the thread that satisfies it.
    template <typename T>
    void Complete(nuva::com::Future<T> future) const;

private:
    struct State {
        std::weak_ptr<Connection> connection;
        Message request;
        std::size_t maxPayloadSize;
        std::string label;
        std::atomic<bool> answered{false};
    };

    void Send(Message_type type, Return_code code, std::vector<std::uint8_t> payload) const;
    // Through the connection's throttle while it exists.
    void ReportPeerFault(const std::string& fault) const;
    template <typename T>
    void SendOutcome(nuva::com::Future<T>& future) const;

    std::shared_ptr<State> m_state;
};

template <typename... Arguments>
bool Reply_channel::DecodeRequest(const std::vector<std::uint8_t>& payload, Arguments&... arguments) const {
    try {
        serialization::Deserializer reader(payload);
        (reader.Read(arguments), ...);
        return true;
    } catch (const std::exception& error) {
        ReportPeerFault("request to method " + std::to_string(m_state->request.methodId) +
                        " does not decode: " + error.what());
        SendError(Return_code::E_MALFORMED_MESSAGE);
        return false;
    }
}

template <typename T>
void Reply_channel::Complete(nuva::com::Future<T> future) const {
    if (!future.valid()) {
        ComLog().LogError() << "Service_provider " << m_state->label << ": handler of method "
                            << m_state->request.methodId << " returned a future without state";
        SendError(Return_code::E_NOT_OK);
        return;
    }
    if (future.is_ready()) {
        SendOutcome(future);
        return;
    }
    const Reply_channel reply = *this;
    future.then([reply](nuva::com::Future<T> ready) { reply.SendOutcome(ready); });
}

template <typename T>
void Reply_channel::SendOutcome(nuva::com::Future<T>& future) const {
    try {
        if constexpr (std::is_void_v<T>) {
            future.get();
            SendResponse({});
        } else {
            serialization::Serializer writer;
            writer.Write(future.get());
            SendResponse(writer.TakeBytes());
        }
    } catch (const rin::com::cpp_binding::Application_error_exception& error) {
        SendApplicationError(error);
    } catch (const std::exception& error) {
        ComLog().LogWarn() << "Service_provider " << m_state->label << ": method " << m_state->request.methodId
                           << " failed: " << error.what();
        SendError(Return_code::E_NOT_OK);
    } catch (...) {
        ComLog().LogWarn() << "Service_provider " << m_state->label << ": method " << m_state->request.methodId
                           << " failed with an unknown exception";
        SendError(Return_code::E_NOT_OK);
    }
}

}  // namespace rin::com::someip
