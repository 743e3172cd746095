#pragma once

#include <memory>
#include <string>

#include <boost/any.hpp>

#include "app/CommonInfoDispatcherIntf.h"
#include "clients/frame/CServiceClientFrame.h"
#include "clients/immobilizer/CServiceImmobilizerCltInterface.h"
#include "clients/immobilizer/CServiceImmobilizerProxyIntf.h"
#include "common/PncImmobilizerFieldType.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {

// Component 8: follows the Immobilizer service's info and notifications and
// serves the vehicle identification number (info kind 2) and the locked flag
// (kind 3) from what the last notifications brought.
class CServiceImmobilizerClient
    : public service_client_frame::CServiceClientFrame<pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE,
                                                       CServiceImmobilizerProxyIntf>,
      public CServiceImmobilizerCltInterface,
      public pnc::pnc_common::info_dispatcher::CommonInfoDispatcherIntf {
public:
    explicit CServiceImmobilizerClient(std::shared_ptr<CServiceImmobilizerProxyIntf> wrapper);

    std::string GetInfo_VIN() const override;
    bool GetInfo_IsLocked(bool& isLocked) const override;
    // Kind 2: the VIN as std::string (true also when empty); kind 3: the
    // locked flag as int 0 or 1 (the result of GetInfo_IsLocked); others: false.
    bool GetInfo(boost::any& out, pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const override;
};

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
