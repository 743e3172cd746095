#pragma once

#include "certificate_handler/CCH_ManagerInterface.h"

namespace pnc::pnc_zorn {

// The feature's factory state: no contract and no vehicle data installed.
inline bool InFactoryState(const pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface& cch) {
    return !cch.TEEExist_AtLeastOneInstalledContract() && !cch.TEEExist_InstalledVehicleData();
}

}  // namespace pnc::pnc_zorn
