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
    // during it is completed at the next start. When removing or storing
    // fails midway, every slot gets back what it held before and the store's
    // view of the roots is refreshed.
    bool ExecuteCertificatesActionPart_CertificatesInstallation(
        pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer& action, bool& reported);

private:
    // What a root CA slot label held before the replacement (nothing: empty).
    struct SlotContent {
        std::string label;
        pnc_contr_certif_act::ByteString der;
    };
    // The DER of the certificate under the label; empty for none.
    pnc_contr_certif_act::ByteString CertificateUnder(const std::string& label);
    // Every slot back to what it held: what came since is removed.
    void RestoreSlots(const std::vector<SlotContent>& previous);

    CryptoWrapperPtr m_crypto_wrapper;
    CredentialStorePtr m_credential_store;
    TokenChangeRecordsPtr m_records;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
