#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/future/Future.h"
#include "platform/com/skeleton/Service_provider.h"

namespace ara::com::internal::skeleton {

// A method of a skeleton, for the method description `Method` (method_id;
// Arguments, a std::tuple of the argument types; Output, the reply type or
// void). The handler takes the decoded arguments and returns a
// nuva::com::Future of Output; a request that does not decode never reaches it.
template <typename Method>
class Skeleton_method {
public:
    template <typename Handler>
    Skeleton_method(rin::com::someip::Service_provider& provider, Handler handler) : m_provider(provider) {
        provider.AddMethod(Method::method_id);
        provider.SetMethodHandler(Method::method_id, [handler = std::move(handler)](
                                                         const std::vector<std::uint8_t>& payload,
                                                         const rin::com::someip::Reply_channel& reply) {
            typename Method::Arguments arguments{};
            const bool decoded = std::apply(
                [&](auto&... values) { return reply.DecodeRequest(payload, values...); }, arguments);
            if (decoded) {
                reply.Complete(std::apply(handler, arguments));
            }
        });
    }
    // The skeleton is going away: nothing may reach its handlers any more.
    ~Skeleton_method() { m_provider.StopOffer(); }
    Skeleton_method(const Skeleton_method&) = delete;
    Skeleton_method& operator=(const Skeleton_method&) = delete;

private:
    rin::com::someip::Service_provider& m_provider;
};

}  // namespace ara::com::internal::skeleton
