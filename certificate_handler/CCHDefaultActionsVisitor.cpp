#include "certificate_handler/CCHDefaultActionsVisitor.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

using namespace pnc_contr_certif_act;

CCHDefaultActionsVisitor::CCHDefaultActionsVisitor(const CryptoWrapperPtr& crypto_wrapper,
                                                   const CredentialStorePtr& credential_store)
    : CCH_DAV_Contracts(crypto_wrapper, credential_store),
      CCH_DAV_Certificates(crypto_wrapper, credential_store),
      CCH_DAV_Vehicle(crypto_wrapper, credential_store),
      CCH_DAV_Revocations(crypto_wrapper, credential_store),
      m_logger(ara::log::CreateLogger("DAVS", "CCH Default Actions Visitor")) {}

// TODO: the work of the root CA container, vehicle CSR, ECU-key signing and
// vehicle certificate actions.
bool CCHDefaultActionsVisitor::NotBuiltYet(const char* action_name) {
    m_logger.LogInfo() << "CCHDefaultActionsVisitor::ExecuteAction " << action_name << " not part of this build";
    return false;
}

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_InstallRootCACrtContainer& /*action*/) {
    return NotBuiltYet("CCHAct_InstallRootCACrtContainer");
}

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_CreateVehicleCSR& /*action*/) {
    return NotBuiltYet("CCHAct_CreateVehicleCSR");
}

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_SignMsgWith_ECU_PK& /*action*/) {
    return NotBuiltYet("CCHAct_SignMsgWith_ECU_PK");
}

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_InstallVehicleCertificate& /*action*/) {
    return NotBuiltYet("CCHAct_InstallVehicleCertificate");
}

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_InstallContract& action) { return ExecuteContractsAction(action); }

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_ContrValidateCrtProvServChain& action) {
    return ExecuteContractsAction(action);
}

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_RevocationData& action) { return ExecuteRevocationsAction(action); }

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_ContrValidateFragments& action) {
    return ExecuteContractsAction(action);
}

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_ContrValidateSignature& action) {
    return ExecuteContractsAction(action);
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
