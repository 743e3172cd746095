/*
 * Asks the common info dispatcher for the authentic time, with one lookup shared by the
 * availability check and the function that returns the value.
 */
#include "zorn_manager/AuthenticTime.h"

#include <boost/any.hpp>

#include "app/CommonInfoDispatcher.h"

namespace pnc::pnc_zorn {
namespace {

bool ReadAuthenticTime(boost::any& time) {
    return pnc::pnc_common::info_dispatcher::CommonInfoDispatcher::instance().GetInfoData(
        time, pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime);
}

}  // namespace

bool AuthenticTimeAvailable() {
    boost::any time;
    return ReadAuthenticTime(time);
}

std::optional<AuthenticTime> CurrentAuthenticTime() {
    boost::any time;
    if (!ReadAuthenticTime(time)) {
        return std::nullopt;
    }
    // The cast needs exactly this tuple type and throws otherwise.
    return boost::any_cast<const AuthenticTime&>(time);
}

}  // namespace pnc::pnc_zorn
