#pragma once

#include "certificate_handler/CCH_ActionExecutionInterface.h"
#include "certificate_handler/CCH_DAV_TokenWork.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

// The default visitor's work on the vehicle's key pairs, certificate and the ECU key.
class CCH_DAV_Vehicle {
public:
    CCH_DAV_Vehicle(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store);
    virtual ~CCH_DAV_Vehicle() = default;

private:
    CryptoWrapperPtr m_crypto_wrapper;
    CredentialStorePtr m_credential_store;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
