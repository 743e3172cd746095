#pragma once

#include <memory>

#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::mngr {

// What the zorn manager offers the factory reset handler.
class ZornMngrIntf_FRH {
public:
    // The main zorn server, on which elements are published with Notify.
    virtual std::shared_ptr<ZornServer> GetZornServer() = 0;
    // The reset removed the vehicle data: the vehicle certificate is requested
    // as at a first start.
    virtual void ResetVehicleCertificateRoad() = 0;

    virtual ~ZornMngrIntf_FRH() = default;
};

}  // namespace pnc::pnc_zorn::mngr
