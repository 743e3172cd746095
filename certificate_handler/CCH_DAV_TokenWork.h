#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "certificate_handler/CredentialObjects.h"
#include "crypto/CCH_ImplementationInterface.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/TeeConnectionScope.h"
#include "crypto/TokenChangeBacklog.h"
#include "crypto/TokenChangeRecords.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

using CryptoWrapperPtr = std::shared_ptr<pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf>;
using CredentialStorePtr = std::shared_ptr<pnc_contr_certif_intf::CCH_ImplementationInterface>;
// Without records the token changes are carried out unrecorded.
using TokenChangeRecordsPtr = std::shared_ptr<pnc_common::TokenChangeRecords>;

// The frame of every part operation of the default visitor: the work runs
// inside one use of the token connection, which is closed on every path, also
// after a failed connect. Without a wrapper, a store or a connection the work
// does not run and the action gets its ACT_ERROR_INTERNAL_IMPL_NULL code.
template <typename Action, typename Work>
bool RunWithTokenConnection(const CryptoWrapperPtr& crypto_wrapper, const CredentialStorePtr& credential_store,
                            Action& action, Work&& work) {
    const pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(crypto_wrapper);
    if (!connection.Connected() || !credential_store) {
        action.SetErrorType(Action::ACT_ERROR_INTERNAL_IMPL_NULL);
        return false;
    }
    return work();
}

// The vehicle label set in use follows what the token holds now, and the
// store's view of the vehicle data with it.
inline void RebuildVehicleView(pnc_contr_certif_intf::CCH_ImplementationInterface& credential_store) {
    credential_store.BuildAndCheck_VehicleData();
    credential_store.SM_PNC_CCH_RefreshDataType(
        pnc_contr_certif_intf::CCH_ImplementationInterface::E_PADBT_VehicleData);
}

// TokenChangeBacklog::Clear before a change of `objects`; the store's view of
// each credential group that a tried record names is refreshed, since a
// record may name more than the change's own group (a factory reset's).
// The groups that a record carried out whole changed are noted as changed
// for their REST elements, which only a factory reset or a start rebuilds
// otherwise; a record that stays has not changed what its change published
// (a replacement that stands keeps its element).
inline bool ClearBacklog(pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& crypto_wrapper,
                         pnc_contr_certif_intf::CCH_ImplementationInterface& credential_store,
                         const TokenChangeRecordsPtr& records, const CredentialObjects::Objects& objects) {
    using Store = pnc_contr_certif_intf::CCH_ImplementationInterface;
    const std::vector<pnc_common::TokenChangeBacklog::View> views = {
        {CredentialObjects::RootCaSlots(credential_store),
         [&] { credential_store.SM_PNC_CCH_RefreshDataType(Store::E_PADBT_RootCACertificates); },
         [&] { credential_store.NoteLeftoverChange(Store::E_PADBT_RootCACertificates); }},
        {CredentialObjects::AllContracts(credential_store),
         [&] { credential_store.SM_PNC_CCH_RefreshDataType(Store::E_PADBT_Contracts); },
         [&] { credential_store.NoteLeftoverChange(Store::E_PADBT_Contracts); }},
        {CredentialObjects::VehicleData(credential_store), [&] { RebuildVehicleView(credential_store); },
         [&] { credential_store.NoteLeftoverChange(Store::E_PADBT_VehicleData); }},
    };
    return pnc_common::TokenChangeBacklog::Clear(crypto_wrapper, records, objects, views);
}

// For work that goes on after a failing step: sets the code unless one was
// set during this action (`reported`), so that the first failure is the one
// reported and logged. False, for the caller to return.
template <typename Action>
bool ReportOnce(Action& action, bool& reported, std::uint8_t code) {
    if (!reported) {
        action.SetErrorType(code);
        reported = true;
    }
    return false;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
