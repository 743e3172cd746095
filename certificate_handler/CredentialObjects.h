#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crypto/CCH_ImplementationInterface.h"
#include "crypto/TokenChange.h"

namespace pnc::pnc_service::pnc_contr_certif {

// The token objects of a credential group by the store's labels, each
// followed by the object that an installation may have staged for it: what
// a removal of the group records before it removes anything. A label the
// store cannot give is left out.
class CredentialObjects {
public:
    using Kind = pnc::pnc_common::TokenChange::Kind;
    using Objects = std::vector<std::pair<Kind, std::string>>;

    static Objects ContractSlot(const pnc_contr_certif_intf::CCH_ImplementationInterface& store, std::uint8_t slot);
    static Objects AllContracts(const pnc_contr_certif_intf::CCH_ImplementationInterface& store);
    // Every V2G and PE root CA slot's certificate; nothing when the store
    // cannot give the labels.
    static Objects RootCaSlots(const pnc_contr_certif_intf::CCH_ImplementationInterface& store);
    // Both label sets' certificates, with what is staged for each, and keys,
    // and the temporary public key.
    static Objects VehicleData(const pnc_contr_certif_intf::CCH_ImplementationInterface& store);
    // Only the staged objects of `objects`.
    static Objects Staged(const Objects& objects);
    // The removal of `objects`, and the values it stores last, as the change
    // `name`, not yet recorded.
    static pnc::pnc_common::TokenChange Removal(pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                                                const std::shared_ptr<pnc::pnc_common::TokenChangeRecords>& records,
                                                const std::string& name, const Objects& objects,
                                                const pnc::pnc_common::TokenChangeRecords::Values& values = {});
    // Records the Removal; false when the record was refused.
    static bool RecordRemoval(pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                              const std::shared_ptr<pnc::pnc_common::TokenChangeRecords>& records,
                              const std::string& name, const Objects& objects,
                              const pnc::pnc_common::TokenChangeRecords::Values& values = {});
};

}  // namespace pnc::pnc_service::pnc_contr_certif
