#pragma once

#include <memory>
#include <mutex>

#include "clients/immobilizer/CFieldBase.h"
#include "clients/immobilizer/CFieldNotifier.h"
#include "clients/immobilizer/CServiceImmobilizerProxyIntf.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {

// The notifications field: keeps the newest notifications value. Nothing in
// the system reads it yet. Made as a shared object: its receive handler
// refers to it weakly.
class CField_notifications : public CFieldBase, public std::enable_shared_from_this<CField_notifications> {
public:
    explicit CField_notifications(std::shared_ptr<CServiceImmobilizerProxyIntf> wrapper);

    void SubscribeToNotifier() override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return false; }
    bool HasNotifier() const override { return true; }

    // The body of the receive handler.
    void ReceivedEvent_notifications();

private:
    CServiceImmobilizerProxyIntf::Notifications m_notifications;
    const ara::log::Logger& m_logger;
    // Guards the cached notifications; the receive handler holds it for its whole run.
    std::mutex m_mutex;
    const CFieldNotifier m_notifier;
};

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
