#pragma once

#include <memory>

#include "clients/PrivacyModeObject.h"
#include "clients/PrivacysetupResource.h"

namespace zorn::client::privacysetup {

// The resource privacyModes of the privacysetup service: the privacy modes; created but never read.
class PrivacyModes : public PrivacysetupResource<PrivacyModeObject> {
public:
    static constexpr const char* kName = "privacyModes";

    explicit PrivacyModes(const std::shared_ptr<ara::rest::Client>& client) : PrivacysetupResource(client, kName) {}
};

}  // namespace zorn::client::privacysetup
