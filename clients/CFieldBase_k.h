#pragma once

#include <memory>

#include "generated/plugandchargetreladapter/PlugAndChargeTrelAdapterProxy.h"

namespace pnc::pnc_service::pnc_trel_adapter {

using PlugAndChargeTrelAdapterProxy = orvel::services::plugandchargetreladapter::proxy::PlugAndChargeTrelAdapterProxy;

// Base of the adapter client's field objects.
class CFieldBase_k {
public:
    virtual ~CFieldBase_k() = default;
    // Hands the field the proxy of the adapter found; true when it is not empty.
    virtual bool SetProxyObserver(std::shared_ptr<PlugAndChargeTrelAdapterProxy> proxy) = 0;
    // The client subscribes no notifier of the adapter.
    virtual void SubscribeToNotifier() {}
    virtual bool HasGetter() const = 0;
    virtual bool HasSetter() const = 0;
    virtual bool HasNotifier() const = 0;
};

}  // namespace pnc::pnc_service::pnc_trel_adapter
