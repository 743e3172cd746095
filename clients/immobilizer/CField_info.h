#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "clients/immobilizer/CFieldBase.h"
#include "clients/immobilizer/CFieldNotifier.h"
#include "clients/immobilizer/CServiceImmobilizerProxyIntf.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {

// The info field: keeps the vehicle identification number and the locked
// flag of the newest info notifications. Made as a shared object: its receive
// handler refers to it weakly.
class CField_info : public CFieldBase, public std::enable_shared_from_this<CField_info> {
public:
    explicit CField_info(std::shared_ptr<CServiceImmobilizerProxyIntf> wrapper);

    void SubscribeToNotifier() override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return false; }
    bool HasNotifier() const override { return true; }

    // The body of the receive handler.
    void ReceivedEvent_info();

    // Empty before the first VIN arrived.
    std::string CachedVehicleIdentificationNumber() const;
    bool CachedIsLocked() const;

private:
    std::string m_vehicle_identification_number;
    bool m_is_locked = false;
    const ara::log::Logger& m_logger;
    // Guards the two cached values; the receive handler holds it for its whole run.
    mutable std::mutex m_mutex;
    const CFieldNotifier m_notifier;
};

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
