#include "certificate_handler/CCH_DAV_Certificates.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

CCH_DAV_Certificates::CCH_DAV_Certificates(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store)
    : m_crypto_wrapper(std::move(crypto_wrapper)),
      m_credential_store(std::move(credential_store)),
      m_logger(ara::log::CreateLogger("DAVC", "CCH DAV Certificates")) {}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
