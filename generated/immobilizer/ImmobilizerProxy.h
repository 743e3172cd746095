/*
 * Declares the client view of the Immobilizer service, with both fields attached to one shared
 * consumer.
 */
#pragma once

#include "generated/immobilizer/Immobilizer.h"
#include "platform/com/proxy/Proxy.h"
#include "platform/com/proxy/Proxy_field.h"

namespace orvel::services::immobilizer::proxy {

class ImmobilizerProxy : public ara::com::internal::proxy::Proxy<Immobilizer> {
public:
    // The Proxy base is built before the members, so Consumer() can be called in their
    // initializers.
    explicit ImmobilizerProxy(const Handle_type& handle) : Proxy(handle), info(Consumer()), notifications(Consumer()) {}

    ara::com::internal::proxy::Proxy_field<Immobilizer::info> info;
    ara::com::internal::proxy::Proxy_field<Immobilizer::notifications> notifications;
};

}  // namespace orvel::services::immobilizer::proxy
