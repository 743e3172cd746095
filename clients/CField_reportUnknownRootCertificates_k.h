#pragma once

#include <memory>

#include "clients/CFieldBase_k.h"
#include "clients/CFieldPush_k.h"
#include "clients/CProxyObserver_k.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_trel_adapter {

// The adapter's reportUnknownRootCertificates field: pushes the outcome of an
// unknown root CA certificate report.
class CField_reportUnknownRootCertificates_k : public CFieldBase_k {
public:
    CField_reportUnknownRootCertificates_k();

    bool SetProxyObserver(std::shared_ptr<PlugAndChargeTrelAdapterProxy> proxy) override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    bool HasNotifier() const override { return true; }

    // Sets the field to one record with response code 0 when the report was
    // processed, 1 otherwise. False before the adapter is found or when the
    // push fails.
    bool Handle_Setter(bool successfullyProcessed);

private:
    const ara::log::Logger& m_logger;
    CProxyObserver_k m_proxyObserver;
    const CFieldPush_k m_push;
};

}  // namespace pnc::pnc_service::pnc_trel_adapter
