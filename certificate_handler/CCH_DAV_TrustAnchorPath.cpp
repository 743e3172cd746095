/*
 * Tries the listed roots in turn as the sole trust root for the chain, asking the credential store
 * for each one's label first; an empty list gives false.
 */
#include "certificate_handler/CCH_DAV_TrustAnchorPath.h"

#include <string>

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

bool ValidateAgainstTrustAnchorRoots(pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& crypto_wrapper,
                                     const pnc_contr_certif_intf::CCH_ImplementationInterface& credential_store,
                                     const std::forward_list<pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID>& roots,
                                     const std::vector<Botan::X509_Certificate>& chain) {
    for (const auto root : roots) {
        std::string label;
        if (!credential_store.TEE_GetElementLabelByKeyId(pnc_utilities::E_ACET_InitTrustAnchor, root, label, 0)) {
            return false;
        }
        // With roots A, B and C and a chain that ends at B, A fails here, B returns true and C is
        // not looked up.
        if (crypto_wrapper.CheckCrtX509PathValidation(label, chain)) {
            return true;
        }
    }
    return false;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
