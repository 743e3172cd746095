#include "tests/certificate_handler/RecordingVisitor.h"

#include "certificate_handler/CCHAct_ContrValidateCrtProvServChain.h"
#include "certificate_handler/CCHAct_ContrValidateFragments.h"
#include "certificate_handler/CCHAct_ContrValidateSignature.h"
#include "certificate_handler/CCHAct_InstallContract.h"
#include "certificate_handler/CCHAct_RevocationData.h"

namespace pnc::action_test {

using namespace pnc_service::pnc_contr_certif::pnc_contr_certif_act;

template <typename Action>
bool RecordingVisitor::Visit(Action& action, const char* name) {
    visits.emplace_back(name);
    if (code) {
        action.SetErrorType(*code);
    }
    return result;
}

bool RecordingVisitor::ExecuteAction(CCHAct_InstallRootCACrtContainer& /*action*/) {
    visits.emplace_back("CCHAct_InstallRootCACrtContainer");
    return result;
}
bool RecordingVisitor::ExecuteAction(CCHAct_CreateVehicleCSR& /*action*/) {
    visits.emplace_back("CCHAct_CreateVehicleCSR");
    return result;
}
bool RecordingVisitor::ExecuteAction(CCHAct_SignMsgWith_ECU_PK& /*action*/) {
    visits.emplace_back("CCHAct_SignMsgWith_ECU_PK");
    return result;
}
bool RecordingVisitor::ExecuteAction(CCHAct_InstallVehicleCertificate& /*action*/) {
    visits.emplace_back("CCHAct_InstallVehicleCertificate");
    return result;
}
bool RecordingVisitor::ExecuteAction(CCHAct_InstallContract& action) { return Visit(action, "CCHAct_InstallContract"); }
bool RecordingVisitor::ExecuteAction(CCHAct_ContrValidateCrtProvServChain& action) {
    return Visit(action, "CCHAct_ContrValidateCrtProvServChain");
}
bool RecordingVisitor::ExecuteAction(CCHAct_RevocationData& action) { return Visit(action, "CCHAct_RevocationData"); }
bool RecordingVisitor::ExecuteAction(CCHAct_ContrValidateFragments& action) {
    return Visit(action, "CCHAct_ContrValidateFragments");
}
bool RecordingVisitor::ExecuteAction(CCHAct_ContrValidateSignature& action) {
    return Visit(action, "CCHAct_ContrValidateSignature");
}

}  // namespace pnc::action_test
