#pragma once

#include "certificate_handler/CCH_ActionExecutionInterface.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf {

// A visitor that runs each action by the one name Visit of its own class, an
// overload for each action or a template for all: the list of actions stands
// here once rather than in every visitor. Visit may be private to a visitor
// that makes this class its friend.
template <class Visitor>
class CCH_ActionVisitor : public CCH_ActionExecutionInterface {
public:
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer& action) final {
        return Dispatch(action);
    }
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_CreateVehicleCSR& action) final { return Dispatch(action); }
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_SignMsgWith_ECU_PK& action) final { return Dispatch(action); }
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_InstallVehicleCertificate& action) final {
        return Dispatch(action);
    }
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_InstallContract& action) final { return Dispatch(action); }
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_ContrValidateCrtProvServChain& action) final {
        return Dispatch(action);
    }
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_RevocationData& action) final { return Dispatch(action); }
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_ContrValidateFragments& action) final { return Dispatch(action); }
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_ContrValidateSignature& action) final { return Dispatch(action); }

private:
    template <class Action>
    bool Dispatch(Action& action) {
        return static_cast<Visitor&>(*this).Visit(action);
    }
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf
