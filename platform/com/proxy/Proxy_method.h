#pragma once

#include <tuple>
#include <type_traits>

#include "platform/com/future/Future.h"
#include "platform/com/proxy/Call_issuer.h"
#include "platform/com/serialization/Serializer.h"

namespace ara::com::internal::proxy {

// A method of a proxy, for the method description `Method` (method_id;
// Arguments, a std::tuple of the argument types; Output or void;
// GetApplicationErrorExceptionPtr).
template <typename Method>
class Proxy_method {
public:
    explicit Proxy_method(rin::com::someip::Service_consumer& consumer) : m_consumer(consumer) {}

    // The future completes like a field Get's; throws rin::com::cpp_binding::Communication_error when
    // the request cannot be sent.
    template <typename... Values>
    nuva::com::Future<typename Method::Output> operator()(const Values&... arguments) {
        static_assert(std::is_same_v<std::tuple<Values...>, typename Method::Arguments>,
                      "the arguments do not match the method");
        rin::com::someip::serialization::Serializer writer;
        (writer.Write(arguments), ...);
        return Call_issuer<typename Method::Output>::Issue(m_consumer, Method::method_id, writer.TakeBytes(),
                                                           &Method::GetApplicationErrorExceptionPtr);
    }

private:
    rin::com::someip::Service_consumer& m_consumer;
};

}  // namespace ara::com::internal::proxy
