#pragma once

#include <memory>

#include "certificate_handler/CCH_ManagerInterface.h"

namespace pnc::pnc_zorn::resource_handlers {

// The pncStatus element as the zorn manager sets it up.
class StatusHandlerInterface {
public:
    virtual ~StatusHandlerInterface() = default;

    virtual void SetCCHManagerHandler(
        std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) = 0;
    // Creates, fills and adds the status element.
    virtual void Init() = 0;
};

}  // namespace pnc::pnc_zorn::resource_handlers
