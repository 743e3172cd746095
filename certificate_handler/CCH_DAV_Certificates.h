#pragma once

#include <string>
#include <vector>

#include "certificate_handler/CCH_ActionExecutionInterface.h"
#include "certificate_handler/CCH_ByteStrings.h"
#include "certificate_handler/CCH_DAV_TokenWork.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

// The default visitor's work on root CA certificates: the installation of a
// signed root CA container.
class CCH_DAV_Certificates {
public:
    CCH_DAV_Certificates(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store,
                            TokenChangeRecordsPtr records);
    virtual ~CCH_DAV_Certificates() = default;

    // Proves the container (signer chain against the trust anchor, signature
    // over the signed bytes) before anything in the token changes.
    bool ExecuteCertificatesAction(pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer& action);
    // Replaces the roots of all ten slots by the container's: the new roots
    // are stored under staging labels, then the replacement is recorded as
    // one token change (with the container's id), so that a power loss
    // during it is completed at the next start. Records left over by earlier
    // changes of the slots are carried out first (TokenChangeBacklog). When
    // the token refuses the first old root's removal every slot keeps what
    // it held; once one has gone the replacement stays recorded with its
    // staged roots until it is complete. The store's view of the roots is
    // refreshed after a failure.
    bool ExecuteCertificatesActionPart_CertificatesInstallation(
        pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer& action, bool& reported);

private:
    CryptoWrapperPtr m_crypto_wrapper;
    CredentialStorePtr m_credential_store;
    TokenChangeRecordsPtr m_records;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
