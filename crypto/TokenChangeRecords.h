#pragma once

#include <map>
#include <string>

namespace pnc::pnc_common {

// Where the records of token changes in progress are kept: the key-value
// store, which survives a power loss that the token's own writes do not
// bracket. Each operation is true once done; without a storage nothing can be
// kept and each is true as well.
class TokenChangeRecords {
public:
    virtual ~TokenChangeRecords() = default;

    // Creates or replaces the record of the named change.
    virtual bool StoreTokenChange(const std::string& change, const std::string& record) = 0;
    virtual bool RemoveTokenChange(const std::string& change) = 0;
    // Every stored record by the name of its change.
    virtual std::map<std::string, std::string> TokenChanges() = 0;
    // A text value that the change sets as its last step ("rootcaCID").
    virtual bool StoreTokenChangeValue(const std::string& key, const std::string& value) = 0;
};

}  // namespace pnc::pnc_common
