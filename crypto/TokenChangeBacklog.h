#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/TokenChange.h"
#include "crypto/TokenChangeRecords.h"

namespace pnc::pnc_common {

// Records that outlived their change (a store that refused their removal, a
// token that refused a step of the change or of its completion at start)
// would act at the next start on whatever the token then holds under their
// labels. Before a change writes credentials, each record naming any of its
// objects is carried out as the next start would carry it out, and goes with
// that; while one stays, the change must not begin. The record of a change
// still in progress in this process (TokenChangeInProgress) is no leftover:
// its change carries it out.
class TokenChangeBacklog {
public:
    using Objects = std::vector<std::pair<TokenChange::Kind, std::string>>;
    // A view of the token's objects that a record tried may leave stale:
    // `refresh` runs when one that names any of `objects` was tried, whole or
    // in part; `carried_out`, when there is one, when such a record was
    // carried out whole and is gone, so that what follows its changes (REST
    // elements) never follows one that still stands.
    struct View {
        Objects objects;
        std::function<void()> refresh;
        std::function<void()> carried_out;
    };

    // Needs the token connection. True when the change may begin. False,
    // with an error line, when the token refuses a step of a record, the
    // store keeps it, or the records cannot be read; the views of what was
    // tried are refreshed in every case.
    static bool Clear(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                      const std::shared_ptr<TokenChangeRecords>& records, const Objects& objects,
                      const std::vector<View>& views);
};

}  // namespace pnc::pnc_common
