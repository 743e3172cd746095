#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "certificate_handler/CCH_ActionExecutionInterface.h"

namespace pnc::action_test {

// A visitor that runs no work: it notes which action class it was given,
// sets the code it was told to (as a failing work step does) and answers the
// result it was told to.
class RecordingVisitor : public pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ActionExecutionInterface {
public:
    bool ExecuteAction(
        pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer& action) override;
    bool ExecuteAction(pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_CreateVehicleCSR& action) override;
    bool ExecuteAction(pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_SignMsgWith_ECU_PK& action) override;
    bool ExecuteAction(
        pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_InstallVehicleCertificate& action) override;
    bool ExecuteAction(pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_InstallContract& action) override;
    bool ExecuteAction(
        pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_ContrValidateCrtProvServChain& action) override;
    bool ExecuteAction(pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_RevocationData& action) override;
    bool ExecuteAction(
        pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_ContrValidateFragments& action) override;
    bool ExecuteAction(
        pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_ContrValidateSignature& action) override;

    bool result = true;
    std::optional<std::uint8_t> code;  // set on the action when given
    std::vector<std::string> visits;   // the action classes, in order

private:
    template <typename Action>
    bool Visit(Action& action, const char* name);
};

}  // namespace pnc::action_test
