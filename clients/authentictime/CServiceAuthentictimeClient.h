#pragma once

#include <memory>

#include <boost/any.hpp>

#include "app/CommonInfoDispatcherIntf.h"
#include "clients/authentictime/CServiceAuthentictimeCltInterface.h"
#include "clients/authentictime/CServiceAuthentictimeProxyIntf.h"
#include "clients/frame/CServiceClientFrame.h"
#include "common/PncAuthentictimeFieldType.h"

namespace pnc::pnc_service::pnc_authentictime_clt {

// Component 9: the provider of authentic time (info kind 1). Every request
// reads the AuthenticTime service afresh; the client keeps no cache.
class CServiceAuthentictimeClient
    : public service_client_frame::CServiceClientFrame<pnc::pnc_utilities::PNC_AUTHENTICTIME_FIELD_TYPE,
                                                       CServiceAuthentictimeProxyIntf>,
      public CServiceAuthentictimeCltInterface,
      public pnc::pnc_common::info_dispatcher::CommonInfoDispatcherIntf {
public:
    explicit CServiceAuthentictimeClient(std::shared_ptr<CServiceAuthentictimeProxyIntf> wrapper);

    // False without a field object (before initialisation, after Stop).
    bool GetAuthentictime_times(AuthentictimeValues& time) const override;
    // Kind 1 only: the six values of a fresh reading as AuthentictimeValues.
    bool GetInfo(boost::any& out, pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const override;
};

}  // namespace pnc::pnc_service::pnc_authentictime_clt
