/*
 * Implements the proxy interface on top of a service search that gives access to the generated
 * Immobilizer proxy. Search calls go straight to m_search, while field operations run on the proxy
 * it supplies, so callers depend only on the interface and never handle the proxy type.
 */
#pragma once

#include "clients/frame/CServiceSearch.h"
#include "clients/immobilizer/CServiceImmobilizerProxyIntf.h"
#include "generated/immobilizer/ImmobilizerProxy.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {

class CServiceImmobilizerProxyWrapper : public CServiceImmobilizerProxyIntf {
public:
    CServiceImmobilizerProxyWrapper();

    bool StartFindService(std::function<void()> serviceFound) override;
    bool StopFindService() override;
    bool Subscribe(rin::com::cpp_binding::Event_cache_update_policy policy, unsigned long cacheSize,
                   pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field) override;
    // Unsubscribes before it clears the handler, both within one proxy access.
    bool Unsubscribe(pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field) override;
    bool SetReceiveHandler(std::function<void()> handler, pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field) override;
    EUpdateResult Update(pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field) override;
    bool GetCachedSamplesData_info(std::string& vehicleIdentificationNumber, bool& isLocked) override;
    bool GetCachedSamplesData_notifications(Notifications& notifications) override;

private:
    using ImmobilizerProxy = orvel::services::immobilizer::proxy::ImmobilizerProxy;

    // Runs `operation` on the notifier of `field`, with the logging of the per-field operations.
    template <typename Operation>
    bool OnField(const std::string& name, pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field, Operation&& operation);

    // Must stay declared before m_search, whose constructor receives it; members are initialised
    // in declaration order.
    const ara::log::Logger& m_logger;
    // Every operation reaches the proxy through this object; the class keeps no proxy pointer of
    // its own.
    service_client_frame::CServiceSearch<ImmobilizerProxy> m_search;
};

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
