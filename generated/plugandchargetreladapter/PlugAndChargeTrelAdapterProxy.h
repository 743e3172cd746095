/*
 * Offers a client the service's three fields as public members that work over the one consumer of
 * the proxy base. The base is constructed before the members, which is why Consumer() can already
 * be passed to them in the initialiser list.
 */
#pragma once

#include "generated/plugandchargetreladapter/PlugAndChargeTrelAdapter.h"
#include "platform/com/proxy/Proxy.h"
#include "platform/com/proxy/Proxy_field.h"

namespace orvel::services::plugandchargetreladapter::proxy {

class PlugAndChargeTrelAdapterProxy : public ara::com::internal::proxy::Proxy<PlugAndChargeTrelAdapter> {
public:
    explicit PlugAndChargeTrelAdapterProxy(const Handle_type& handle)
        : Proxy(handle), provideEvseids(Consumer()), reportUnknownRootCertificates(Consumer()), signChallenges(Consumer()) {}

    // The member has the same name as its description type, hence the qualified template argument.
    ara::com::internal::proxy::Proxy_field<PlugAndChargeTrelAdapter::provideEvseids> provideEvseids;
    ara::com::internal::proxy::Proxy_field<PlugAndChargeTrelAdapter::reportUnknownRootCertificates>
        reportUnknownRootCertificates;
    ara::com::internal::proxy::Proxy_field<PlugAndChargeTrelAdapter::signChallenges> signChallenges;
};

}  // namespace orvel::services::plugandchargetreladapter::proxy
