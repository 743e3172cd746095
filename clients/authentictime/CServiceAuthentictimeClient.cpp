/*
 * Answers requests for authentic time through the times field object, which the frame makes from
 * the factory passed in the constructor. GetInfo filters the info kind and relies on
 * GetAuthentictime_times, which looks the field up and lets it read the service.
 */
#include "clients/authentictime/CServiceAuthentictimeClient.h"

#include "clients/authentictime/CField_times.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_authentictime_clt {

using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::pnc_utilities::PNC_AUTHENTICTIME_FIELD_TYPE;

CServiceAuthentictimeClient::CServiceAuthentictimeClient(std::shared_ptr<CServiceAuthentictimeProxyIntf> wrapper)
    : CServiceClientFrame(wrapper, "CServiceAuthentictimeClient",
                          ara::log::CreateLogger("ATTC", "Service Authentictime Client"),
                          {{PNC_AUTHENTICTIME_FIELD_TYPE::E_PNC_AUTHTIME_FT_Times,
                            [wrapper] { return std::make_shared<CField_times>(wrapper); }}}) {}

bool CServiceAuthentictimeClient::GetAuthentictime_times(AuthentictimeValues& time) const {
    try {
        // The shared pointer keeps the field alive during the reading even when Stop empties the
        // map meanwhile.
        const auto field =
            std::dynamic_pointer_cast<CField_times>(Field(PNC_AUTHENTICTIME_FIELD_TYPE::E_PNC_AUTHTIME_FT_Times));
        return field && field->Get_times_now(time);
    } catch (...) {
        m_logger.LogInfo() << "CServiceAuthentictimeClient::GetTimes_times - FAILED";
        return false;
    }
}

bool CServiceAuthentictimeClient::GetInfo(boost::any& out, COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const {
    if (type != COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime) {
        return false;
    }
    AuthentictimeValues time{};
    if (!GetAuthentictime_times(time)) {
        return false;
    }
    // Reached only after a successful reading, so on false the caller's earlier content of out
    // stays.
    out = time;
    return true;
}

}  // namespace pnc::pnc_service::pnc_authentictime_clt
