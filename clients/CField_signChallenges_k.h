#pragma once

#include <memory>
#include <vector>

#include "clients/CFieldBase_k.h"
#include "clients/CFieldPush_k.h"
#include "clients/CProxyObserver_k.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_trel_adapter {

// The adapter's signChallenges field: pushes the outcome of a challenge signature.
class CField_signChallenges_k : public CFieldBase_k {
public:
    CField_signChallenges_k();

    bool SetProxyObserver(std::shared_ptr<PlugAndChargeTrelAdapterProxy> proxy) override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    bool HasNotifier() const override { return true; }

    // Sets the field to one record: the signature bytes and error code 0 when
    // `ok`, error code 1 alone otherwise. False before the adapter is found
    // (nothing is kept for later) or when the push fails.
    virtual bool Handle_Setter(std::vector<unsigned char> const& signature, bool ok);

private:
    const ara::log::Logger& m_logger;
    CProxyObserver_k m_proxyObserver;
    const CFieldPush_k m_push;
};

}  // namespace pnc::pnc_service::pnc_trel_adapter
