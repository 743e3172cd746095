/*
 * Builds the visitor for the token work by handing the same crypto wrapper, credential store and
 * change records to each of its four credential areas.
 */
#include "certificate_handler/CCHDefaultActionsVisitor.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

// The initialisers follow the order of the base classes in the header, which is the order C++
// constructs them in, whatever is written here.
CCHDefaultActionsVisitor::CCHDefaultActionsVisitor(const CryptoWrapperPtr& crypto_wrapper,
                                                   const CredentialStorePtr& credential_store,
                                                   const TokenChangeRecordsPtr& records)
    : CCH_DAV_Contracts(crypto_wrapper, credential_store, records),
      CCH_DAV_Certificates(crypto_wrapper, credential_store, records),
      CCH_DAV_Vehicle(crypto_wrapper, credential_store, records),
      CCH_DAV_Revocations(crypto_wrapper, credential_store, records),
      m_logger(ara::log::CreateLogger("DAVS", "CCH Default Actions Visitor")) {}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
