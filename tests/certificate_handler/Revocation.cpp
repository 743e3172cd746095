/*
 * Builds, runs and hands back one revocation in a single call, so that a test can read the error
 * code from the finished action.
 */
#include "tests/certificate_handler/Revocation.h"

#include <utility>

namespace pnc::action_test {

using namespace pnc_service::pnc_contr_certif::pnc_contr_certif_act;

std::unique_ptr<CCHAct_RevocationData> Revoke(CCHAct_RevocationData::REVOCATION_DATA_TYPE type, std::uint8_t index) {
    auto builder = CCHAct_RevocationData::make();
    builder->set_type(std::move(type));
    if (index != 11) {
        builder->elem_idx(index);
    }
    auto action = builder->TakeAction();
    action->Execute();
    return action;
}

}  // namespace pnc::action_test
