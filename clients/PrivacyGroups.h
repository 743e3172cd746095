#pragma once

#include <memory>

#include "clients/PrivacyGroupObject.h"
#include "clients/PrivacysetupResource.h"

namespace zorn::client::privacysetup {

// The resource privacyGroups of the privacysetup service: the user's privacy groups; the first one decides the privacy
// mode.
class PrivacyGroups : public PrivacysetupResource<PrivacyGroupObject> {
public:
    static constexpr const char* kName = "privacyGroups";

    explicit PrivacyGroups(const std::shared_ptr<ara::rest::Client>& client) : PrivacysetupResource(client, kName) {}
};

}  // namespace zorn::client::privacysetup
