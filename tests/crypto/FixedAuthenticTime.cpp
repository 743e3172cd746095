/*
 * Answers requests for the authentic time with a fixed value through the process-wide dispatcher.
 * Without a value GetInfo returns false and leaves the output alone.
 */
#include "tests/crypto/FixedAuthenticTime.h"

#include "app/CommonInfoDispatcher.h"

namespace pnc::pnc_common {

std::shared_ptr<FixedAuthenticTime> FixedAuthenticTime::Install(std::optional<Time> time) {
    auto provider = std::make_shared<FixedAuthenticTime>(time);
    auto& dispatcher = info_dispatcher::CommonInfoDispatcher::instance();
    // The reset comes first, so that no provider registered earlier can answer instead.
    dispatcher.ResetForTests();
    dispatcher.AddInfo(pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime, provider);
    return provider;
}

bool FixedAuthenticTime::GetInfo(boost::any& out, pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const {
    if (type != pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime || !m_time) {
        return false;
    }
    out = *m_time;
    return true;
}

}  // namespace pnc::pnc_common
