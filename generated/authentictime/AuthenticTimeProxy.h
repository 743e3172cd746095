/*
 * Client side of the AuthenticTime service, giving access to its times field through a proxy built
 * from a handle.
 */
#pragma once

#include "generated/authentictime/AuthenticTime.h"
#include "platform/com/proxy/Proxy.h"
#include "platform/com/proxy/Proxy_field.h"

namespace orvel::services::authentictime::proxy {

class AuthenticTimeProxy : public ara::com::internal::proxy::Proxy<AuthenticTime> {
public:
    // The base is constructed before times, so Consumer() can be called here.
    explicit AuthenticTimeProxy(const Handle_type& handle) : Proxy(handle), times(Consumer()) {}

    ara::com::internal::proxy::Proxy_field<AuthenticTime::times> times;
};

}  // namespace orvel::services::authentictime::proxy
