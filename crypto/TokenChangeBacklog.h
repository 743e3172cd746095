#pragma once

#include <cstdint>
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
// that; while one stays, the change must not begin.
class TokenChangeBacklog {
public:
    enum class Result : std::uint8_t { None, Completed, Stays };
    using Objects = std::vector<std::pair<TokenChange::Kind, std::string>>;

    // Needs the token connection. Completed when a record was carried out
    // (the caller's view of the objects may be stale); Stays, with an error
    // line naming the record, when the token refuses one of its steps or the
    // store keeps it, or when the records cannot be read.
    static Result Clear(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                        const std::shared_ptr<TokenChangeRecords>& records, const Objects& objects);
};

}  // namespace pnc::pnc_common
