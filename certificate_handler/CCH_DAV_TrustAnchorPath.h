#pragma once

#include <botan/x509cert.h>

#include <forward_list>
#include <vector>

#include "crypto/CCH_ImplementationInterface.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/InitTrustAnchorElementKeyId.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

// Validates a chain signed into the system (end entity first) against the
// listed CA roots of the initial trust anchor, each alone as trust root, in
// list order; the first success ends the search, and so does a root whose
// label the store cannot give.
bool ValidateAgainstTrustAnchorRoots(pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& crypto_wrapper,
                                     const pnc_contr_certif_intf::CCH_ImplementationInterface& credential_store,
                                     const std::forward_list<pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID>& roots,
                                     const std::vector<Botan::X509_Certificate>& chain);

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
