#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/per/KvsType.h"

namespace pnc::pnc_common {

// Where the records of token changes in progress are kept: the key-value
// store, which survives a power loss that the token's own writes do not
// bracket. Each operation is true once done. Without a storage no record can
// be kept, so a new one is refused (and with it its change) and the records
// cannot be read; a removal or a value is true, since no change of the run can
// have a record.
class TokenChangeRecords {
public:
    // Key-value entries that a change sets as its last steps ("rootcaCID");
    // an absent value (a default KvsType) removes its key.
    using Values = std::vector<std::pair<std::string, ara::per::KvsType>>;

    virtual ~TokenChangeRecords() = default;

    // Creates or replaces the record of the named change; true only once it
    // would outlast a power loss (one that might not is removed again).
    virtual bool StoreTokenChange(const std::string& change, const std::string& record) = 0;
    virtual bool RemoveTokenChange(const std::string& change) = 0;
    // Every stored record by the name of its change; nothing when the records
    // cannot be read (no storage, or it cannot list its keys), which is not
    // the same as none: a record may still need its staged objects.
    virtual std::optional<std::map<std::string, std::string>> TokenChanges() = 0;
    // One of a change's values (see Values).
    virtual bool StoreTokenChangeValue(const std::string& key, const ara::per::KvsType& value) = 0;
};

}  // namespace pnc::pnc_common
