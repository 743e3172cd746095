/*
 * Turns the consumer's callback-style calls into futures. Issue ties a promise to the reply
 * callback and returns its future; when the call ends, the callback passes the result to Settle,
 * which picks the outcome from the return code and the payload. The class keeps no state: all that
 * a call needs lives in its callback.
 */
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/binding/Communication_error.h"
#include "platform/com/future/Future.h"
#include "platform/com/future/Promise.h"
#include "platform/com/proxy/Service_consumer.h"
#include "platform/com/serialization/Deserializer.h"

namespace ara::com::internal::proxy {

// Issues a call whose reply is an Output (or nothing) and hands back its
// future. The future ends with the decoded reply; with the application error
// that the method's `mapper` (its GetApplicationErrorExceptionPtr) makes of an
// application-error reply; or with rin::com::cpp_binding::Communication_error.
template <typename Output>
class Call_issuer {
public:
    using Error_mapper = std::exception_ptr (*)(std::uint8_t, const std::vector<std::uint8_t>&);

    // Throws Communication_error when the request cannot be sent.
    static nuva::com::Future<Output> Issue(rin::com::someip::Service_consumer& consumer, std::uint16_t methodId,
                                           std::vector<std::uint8_t> payload, Error_mapper mapper) {
        // A Promise cannot be copied, so the callback holds it through a shared pointer and can
        // itself be copied. If the callback is destroyed without having run, the promise goes with
        // it and leaves broken_promise in the future.
        auto promise = std::make_shared<nuva::com::Promise<Output>>();
        // Taken before the call is sent, because the reply may settle the promise on another
        // thread before Call returns.
        auto future = promise->get_future();
        consumer.Call(methodId, std::move(payload), [promise, mapper](rin::com::someip::Call_result result) {
            Settle(*promise, std::move(result), mapper);
        });
        return future;
    }

private:
    // Tries three cases in order: success, an application error with its code in the payload, then
    // everything else as a Communication_error.
    static void Settle(nuva::com::Promise<Output>& promise, rin::com::someip::Call_result result, Error_mapper mapper) {
        using rin::com::cpp_binding::Communication_error;
        using rin::com::someip::Return_code;
        if (result.code == Return_code::E_OK) {
            try {
                if constexpr (std::is_void_v<Output>) {
                    // A reply without output is not decoded, so any payload it carries is ignored.
                    promise.set_value();
                } else {
                    Output value{};
                    rin::com::someip::serialization::Deserializer reader(result.payload);
                    reader.Read(value);
                    // A continuation attached with then() runs inside this call, on the thread
                    // that delivers the result.
                    promise.set_value(std::move(value));
                }
            } catch (const std::exception& error) {
                promise.set_exception(std::make_exception_ptr(
                    Communication_error(Return_code::E_MALFORMED_MESSAGE, std::string("reply does not decode: ") + error.what())));
            }
            return;
        }
        // The first payload byte is the application error code and the rest its data: for {7, 1,
        // 2} the mapper gets code 7 and {1, 2}. An E_NOT_OK with an empty payload has no code and
        // falls through to the general case.
        if (result.code == Return_code::E_NOT_OK && !result.payload.empty()) {
            const std::uint8_t code = result.payload.front();
            std::exception_ptr error;
            try {
                error = mapper(code, std::vector<std::uint8_t>(result.payload.begin() + 1, result.payload.end()));
            } catch (...) {
                // A mapper that throws still settles the future, with the exception it threw.
                error = std::current_exception();
            }
            // Null means the method has no exception for this code. With code 7 the text then ends
            // in "application error 7".
            if (!error) {
                error = std::make_exception_ptr(
                    Communication_error(Return_code::E_NOT_OK, "application error " + std::to_string(code)));
            }
            // Moved, so that only the thread taking the future's value holds the exception afterwards.
            promise.set_exception(std::move(error));
            return;
        }
        promise.set_exception(std::make_exception_ptr(Communication_error(result.code, Describe(result.code))));
    }

    static std::string Describe(rin::com::someip::Return_code code) {
        switch (code) {
            case rin::com::someip::Return_code::E_NOT_REACHABLE: return "the service instance went away";
            case rin::com::someip::Return_code::E_TIMEOUT: return "no reply within the deployment's timeout";
            default: return "error reply";
        }
    }
};

}  // namespace ara::com::internal::proxy
