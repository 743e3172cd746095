#include "certificate_handler/CCH_DAV_Revocations.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

CCH_DAV_Revocations::CCH_DAV_Revocations(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store)
    : m_crypto_wrapper(std::move(crypto_wrapper)),
      m_credential_store(std::move(credential_store)),
      m_logger(ara::log::CreateLogger("DAVC", "CCH DAV Revocations")) {}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
