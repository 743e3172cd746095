/*
 * Connects the times field to the service proxy that m_search finds and holds. The field
 * operations pass a callable to RunOnProxy, which supplies the proxy, turns exceptions into false
 * and logs them, so they yield false until the search has found an instance.
 */
#include "clients/authentictime/CServiceAuthentictimeProxyWrapper.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_authentictime_clt {

using pnc::pnc_utilities::PNC_AUTHENTICTIME_FIELD_TYPE;

namespace {
const char* const kAuthentictimeWrapperName = "CServiceAuthentictimeProxyWrapper";
}  // namespace

// m_search receives m_logger, so m_logger has to stay declared before it in the class.
CServiceAuthentictimeProxyWrapper::CServiceAuthentictimeProxyWrapper()
    : m_logger(ara::log::CreateLogger("E", "PnC Service Auth Proxy Wrapper")),
      m_search(kAuthentictimeWrapperName, std::string(kAuthentictimeWrapperName) + "::StartFindService", m_logger) {}

bool CServiceAuthentictimeProxyWrapper::StartFindService(std::function<void()> serviceFound) {
    return m_search.Start(std::move(serviceFound));
}

bool CServiceAuthentictimeProxyWrapper::StopFindService() { return m_search.Stop(); }

bool CServiceAuthentictimeProxyWrapper::Subscribe(rin::com::cpp_binding::Event_cache_update_policy /*policy*/,
                                                  unsigned long /*cacheSize*/, PNC_AUTHENTICTIME_FIELD_TYPE field) {
    return CheckArguments("Subscribe", field);
}

bool CServiceAuthentictimeProxyWrapper::Unsubscribe(PNC_AUTHENTICTIME_FIELD_TYPE field) {
    return CheckArguments("Unsubscribe", field);
}

bool CServiceAuthentictimeProxyWrapper::Get_times(Times& times) {
    times.clear();
    const auto read = [&times](orvel::services::authentictime::proxy::AuthenticTimeProxy& proxy) {
        times = proxy.times.Get().get();
        return true;
    };
    // The callable returns true even for an empty result, because false would make RunOnProxy log
    // a wrong field type; emptiness is judged here instead.
    return m_search.RunOnProxy("Get_times", read) && !times.empty();
}

bool CServiceAuthentictimeProxyWrapper::CheckArguments(const std::string& operation,
                                                       PNC_AUTHENTICTIME_FIELD_TYPE field) const {
    // Without a proxy the field is not even compared, and the answer is false.
    return m_search.RunOnProxy(operation, [field](orvel::services::authentictime::proxy::AuthenticTimeProxy&) {
        return field == PNC_AUTHENTICTIME_FIELD_TYPE::E_PNC_AUTHTIME_FT_Times;
    });
}

}  // namespace pnc::pnc_service::pnc_authentictime_clt
