#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/per/KvsType.h"

namespace pnc::pnc_common {

// Where the records of token changes in progress are kept: the key-value
// store, which survives a power loss that the token's own writes do not
// bracket. Each operation is true once done; without a storage nothing can be
// kept and each is true as well.
class TokenChangeRecords {
public:
    // Key-value entries that a change sets as its last steps ("rootcaCID");
    // an absent value (a default KvsType) removes its key.
    using Values = std::vector<std::pair<std::string, ara::per::KvsType>>;

    virtual ~TokenChangeRecords() = default;

    // Creates or replaces the record of the named change.
    virtual bool StoreTokenChange(const std::string& change, const std::string& record) = 0;
    virtual bool RemoveTokenChange(const std::string& change) = 0;
    // Every stored record by the name of its change.
    virtual std::map<std::string, std::string> TokenChanges() = 0;
    // One of a change's values (see Values).
    virtual bool StoreTokenChangeValue(const std::string& key, const ara::per::KvsType& value) = 0;
};

}  // namespace pnc::pnc_common
