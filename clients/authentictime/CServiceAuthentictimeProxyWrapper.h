#pragma once

#include "clients/authentictime/CServiceAuthentictimeProxyIntf.h"
#include "clients/frame/CServiceSearch.h"
#include "generated/authentictime/AuthenticTimeProxy.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_authentictime_clt {

class CServiceAuthentictimeProxyWrapper : public CServiceAuthentictimeProxyIntf {
public:
    CServiceAuthentictimeProxyWrapper();

    bool StartFindService(std::function<void()> serviceFound) override;
    bool StopFindService() override;
    bool Subscribe(rin::com::cpp_binding::Event_cache_update_policy policy, unsigned long cacheSize,
                   pnc::pnc_utilities::PNC_AUTHENTICTIME_FIELD_TYPE field) override;
    bool Unsubscribe(pnc::pnc_utilities::PNC_AUTHENTICTIME_FIELD_TYPE field) override;
    // Waits for the get as long as the SOME/IP layer lets it run: the layer
    // completes it within the deployment's timeout.
    bool Get_times(Times& times) override;

private:
    bool CheckArguments(const std::string& operation, pnc::pnc_utilities::PNC_AUTHENTICTIME_FIELD_TYPE field) const;

    const ara::log::Logger& m_logger;
    service_client_frame::CServiceSearch<orvel::services::authentictime::proxy::AuthenticTimeProxy> m_search;
};

}  // namespace pnc::pnc_service::pnc_authentictime_clt
