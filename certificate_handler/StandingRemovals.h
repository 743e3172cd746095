#pragma once

#include <memory>

#include "crypto/CCH_ImplementationInterface.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/TokenChangeRecords.h"

namespace pnc::pnc_service::pnc_contr_certif {

// The credential groups that a removal standing under its record takes from
// every view. A factory reset, or a removal of all contracts or of the
// vehicle data, that stands was answered as carried out (or is carried out
// since it is accepted): the client was told that what it removes is gone,
// though the token may keep part of it until the removal is carried out
// (the objects of a refused step, and after a start whatever SoftHSM2's
// files still hold). A replacement takes nothing: the old credential is
// used while the token holds it.
class StandingRemovals {
public:
    struct Taken {
        bool contracts = false;
        bool vehicle_data = false;
    };

    // Reads the records afresh; nothing is taken without records or while
    // they cannot be read.
    static Taken Of(pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                    const pnc_contr_certif_intf::CCH_ImplementationInterface& store,
                    const std::shared_ptr<pnc::pnc_common::TokenChangeRecords>& records);
};

}  // namespace pnc::pnc_service::pnc_contr_certif
