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
    // A view of the token's objects that a carried-out record may leave
    // stale: `refresh` runs when one names any of `objects`.
    struct View {
        Objects objects;
        std::function<void()> refresh;
    };

    // Whether a record stands whose change is not in progress in this
    // process; false when the records cannot be read (none could be carried
    // out). Needs no token.
    static bool AnyStanding(const std::shared_ptr<TokenChangeRecords>& records);
    // Needs the token connection. True when the change may begin. False,
    // with an error line, when the token refuses a step of a record, the
    // store keeps it, or the records cannot be read; the views of what was
    // carried out before are refreshed in every case.
    static bool Clear(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                      const std::shared_ptr<TokenChangeRecords>& records, const Objects& objects,
                      const std::vector<View>& views);
};

}  // namespace pnc::pnc_common
