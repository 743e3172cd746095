#pragma once

#include <memory>

#include "clients/PrivacysetupResource.h"
#include "clients/StoredUserPrivacyGroupObject.h"

namespace zorn::client::privacysetup {

// The resource storedUserPrivacyGroups of the privacysetup service: the stored privacy groups of the users; created but
// never read.
class StoredUserPrivacyGroups : public PrivacysetupResource<StoredUserPrivacyGroupObject> {
public:
    static constexpr const char* kName = "storedUserPrivacyGroups";

    explicit StoredUserPrivacyGroups(const std::shared_ptr<ara::rest::Client>& client)
        : PrivacysetupResource(client, kName) {}
};

}  // namespace zorn::client::privacysetup
