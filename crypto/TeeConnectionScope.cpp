/*
 * Pairs the wrapper's connect and disconnect calls over a raw pointer, so an owner must keep the
 * wrapper alive until the scope ends.
 */
#include "crypto/TeeConnectionScope.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

// m_wrapper must stay declared before m_connected, whose initialiser reads it.
TeeConnectionScope::TeeConnectionScope(
    const std::shared_ptr<pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf>& wrapper)
    : m_wrapper(wrapper.get()), m_connected(m_wrapper != nullptr && m_wrapper->Connect_tee()) {}

TeeConnectionScope::~TeeConnectionScope() {
    if (m_wrapper != nullptr) {
        m_wrapper->Disconnect_tee();
    }
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
