#pragma once

#include <memory>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

// One use of the token connection: Connect_tee on construction and
// Disconnect_tee on destruction, the latter also after a failed Connect_tee,
// as the wrapper's use count requires. Without a wrapper neither is called and
// the scope is not connected.
class TeeConnectionScope {
public:
    explicit TeeConnectionScope(
        const std::shared_ptr<pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf>& wrapper);
    ~TeeConnectionScope();
    // A copy would end the use twice.
    TeeConnectionScope(const TeeConnectionScope&) = delete;
    TeeConnectionScope& operator=(const TeeConnectionScope&) = delete;

    bool Connected() const { return m_connected; }

private:
    pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf* m_wrapper;
    bool m_connected;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
