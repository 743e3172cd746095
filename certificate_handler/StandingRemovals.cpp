/*
 * Works out from the stored records whether a standing removal covers all contracts or touches the
 * vehicle data. Each record is rebuilt as a TokenChange and compared with the labels that
 * CredentialObjects gives for the groups; nothing is changed or cached.
 */
#include "certificate_handler/StandingRemovals.h"

#include "certificate_handler/CCH_ActionLimits.h"
#include "certificate_handler/CredentialObjects.h"
#include "crypto/TokenChange.h"

namespace pnc::pnc_service::pnc_contr_certif {

using pnc::pnc_common::TokenChange;

StandingRemovals::Taken StandingRemovals::Of(pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                                             const pnc_contr_certif_intf::CCH_ImplementationInterface& store,
                                             const std::shared_ptr<pnc::pnc_common::TokenChangeRecords>& records) {
    Taken taken;
    const auto stored = records ? records->TokenChanges() : std::nullopt;
    if (!stored) {
        return taken;
    }
    for (const auto& [name, record] : *stored) {
        const auto change = TokenChange::FromRecord(wrapper, records, name, record);
        if (!change || change->HasPromotions()) {
            continue;
        }
        // Starts anew for each record, so removals of single slots under separate records do not
        // add up to all contracts. The first slot the change does not name ends the search.
        bool every_slot = true;
        for (std::uint8_t slot = 0; slot <= pnc_contr_certif_act::kContractIndexMax && every_slot; ++slot) {
            every_slot = change->NamesAny(CredentialObjects::ContractSlot(store, slot));
        }
        taken.contracts = taken.contracts || every_slot;
        taken.vehicle_data = taken.vehicle_data || change->NamesAny(CredentialObjects::VehicleData(store));
    }
    return taken;
}

}  // namespace pnc::pnc_service::pnc_contr_certif
