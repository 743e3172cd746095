#pragma once

#include "certificate_handler/CCH_ManagerInterface.h"

namespace pnc::pnc_zorn {

// The feature's factory state: no contract and no vehicle data installed,
// or a factory reset standing under its record, which removes them before
// any can be installed again. A reset answered so is carried out; one that
// leaves the feature out of it is refused and changed nothing.
inline bool InFactoryState(const pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface& cch) {
    return cch.StandingFactoryReset().has_value() ||
           (!cch.TEEExist_AtLeastOneInstalledContract() && !cch.TEEExist_InstalledVehicleData());
}

}  // namespace pnc::pnc_zorn
