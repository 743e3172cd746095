#pragma once

#include <memory>

#include "clients/CFieldBase_k.h"
#include "clients/CProxyObserver_k.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_trel_adapter {

// The adapter's provideEvseids field. Its subscription is switched off: the
// client takes no EVSE ids, and the object only holds the proxy.
class CField_provideEvseids_k : public CFieldBase_k {
public:
    CField_provideEvseids_k();

    bool SetProxyObserver(std::shared_ptr<PlugAndChargeTrelAdapterProxy> proxy) override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return false; }
    bool HasNotifier() const override { return true; }

private:
    const ara::log::Logger& m_logger;
    CProxyObserver_k m_proxyObserver;
};

}  // namespace pnc::pnc_service::pnc_trel_adapter
