#include "certificate_handler/CCHDefaultActionsVisitor.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

using namespace pnc_contr_certif_act;

CCHDefaultActionsVisitor::CCHDefaultActionsVisitor(const CryptoWrapperPtr& crypto_wrapper,
                                                   const CredentialStorePtr& credential_store,
                                                   const TokenChangeRecordsPtr& records)
    : CCH_DAV_Contracts(crypto_wrapper, credential_store, records),
      CCH_DAV_Certificates(crypto_wrapper, credential_store, records),
      CCH_DAV_Vehicle(crypto_wrapper, credential_store, records),
      CCH_DAV_Revocations(crypto_wrapper, credential_store, records),
      m_logger(ara::log::CreateLogger("DAVS", "CCH Default Actions Visitor")) {}

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_InstallRootCACrtContainer& action) {
    return ExecuteCertificatesAction(action);
}

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_CreateVehicleCSR& action) { return ExecuteVehicleAction(action); }

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_SignMsgWith_ECU_PK& action) { return ExecuteVehicleAction(action); }

bool CCHDefaultActionsVisitor::ExecuteAction(CCHAct_InstallVehicleCertificate& action) {
    return ExecuteVehicleAction(action);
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
