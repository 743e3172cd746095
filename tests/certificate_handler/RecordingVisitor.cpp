/*
 * Stands in for the code that carries out certificate actions, so a test can steer the outcome and
 * see which action arrived. The nine ExecuteAction overloads differ only in the class name they
 * hand to Visit, which records it and gives the answer. Set code and result before the action
 * runs; read visits afterwards.
 */
#include "tests/certificate_handler/RecordingVisitor.h"

#include "certificate_handler/CCHAct_ContrValidateCrtProvServChain.h"
#include "certificate_handler/CCHAct_ContrValidateFragments.h"
#include "certificate_handler/CCHAct_ContrValidateSignature.h"
#include "certificate_handler/CCHAct_CreateVehicleCSR.h"
#include "certificate_handler/CCHAct_InstallContract.h"
#include "certificate_handler/CCHAct_InstallRootCACrtContainer.h"
#include "certificate_handler/CCHAct_InstallVehicleCertificate.h"
#include "certificate_handler/CCHAct_RevocationData.h"
#include "certificate_handler/CCHAct_SignMsgWith_ECU_PK.h"

namespace pnc::action_test {

using namespace pnc_service::pnc_contr_certif::pnc_contr_certif_act;

// Can be defined here and not in the header because only the overloads below use it. Calling the
// action needs its full class, hence the includes above.
template <typename Action>
bool RecordingVisitor::Visit(Action& action, const char* name) {
    visits.emplace_back(name);
    // Tests whether a code was given, not its value, so 0 is set too. A code can also go with a
    // result of true.
    if (code) {
        action.SetErrorType(*code);
    }
    return result;
}

bool RecordingVisitor::ExecuteAction(CCHAct_InstallRootCACrtContainer& action) {
    return Visit(action, "CCHAct_InstallRootCACrtContainer");
}
bool RecordingVisitor::ExecuteAction(CCHAct_CreateVehicleCSR& action) {
    return Visit(action, "CCHAct_CreateVehicleCSR");
}
bool RecordingVisitor::ExecuteAction(CCHAct_SignMsgWith_ECU_PK& action) {
    return Visit(action, "CCHAct_SignMsgWith_ECU_PK");
}
bool RecordingVisitor::ExecuteAction(CCHAct_InstallVehicleCertificate& action) {
    return Visit(action, "CCHAct_InstallVehicleCertificate");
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
