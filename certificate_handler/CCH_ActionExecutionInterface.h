#pragma once

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {
class CCHAct_InstallRootCACrtContainer;
class CCHAct_CreateVehicleCSR;
class CCHAct_SignMsgWith_ECU_PK;
class CCHAct_InstallVehicleCertificate;
class CCHAct_InstallContract;
class CCHAct_ContrValidateCrtProvServChain;
class CCHAct_RevocationData;
class CCHAct_ContrValidateFragments;
class CCHAct_ContrValidateSignature;
}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf {

// A visitor runs the work of an action; true when the work succeeded. On
// false the work has set the action's error code (or, when the action was not
// run at all, left it at ACT_NOT_YET_EXECUTED).
class CCH_ActionExecutionInterface {
public:
    virtual bool ExecuteAction(pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer& action) = 0;
    virtual bool ExecuteAction(pnc_contr_certif_act::CCHAct_CreateVehicleCSR& action) = 0;
    virtual bool ExecuteAction(pnc_contr_certif_act::CCHAct_SignMsgWith_ECU_PK& action) = 0;
    virtual bool ExecuteAction(pnc_contr_certif_act::CCHAct_InstallVehicleCertificate& action) = 0;
    virtual bool ExecuteAction(pnc_contr_certif_act::CCHAct_InstallContract& action) = 0;
    virtual bool ExecuteAction(pnc_contr_certif_act::CCHAct_ContrValidateCrtProvServChain& action) = 0;
    virtual bool ExecuteAction(pnc_contr_certif_act::CCHAct_RevocationData& action) = 0;
    virtual bool ExecuteAction(pnc_contr_certif_act::CCHAct_ContrValidateFragments& action) = 0;
    virtual bool ExecuteAction(pnc_contr_certif_act::CCHAct_ContrValidateSignature& action) = 0;
    virtual ~CCH_ActionExecutionInterface() = default;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf
