#pragma once

#include <cstdint>
#include <memory>

#include "certificate_handler/CCHActBuilder_RevocationData.h"

namespace pnc::action_test {

// Builds a revocation of `type` and executes it at once; an `index` of 11
// sets no element index.
std::unique_ptr<pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_RevocationData> Revoke(
    pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_RevocationData::REVOCATION_DATA_TYPE type,
    std::uint8_t index = 11);

}  // namespace pnc::action_test
