#pragma once

#include <string>

#include "clients/PrivacysetupElement.h"

namespace zorn::client::privacysetup {

// An element of storedUserPrivacyGroups: read only on this side, so it
// refuses every change of a field and every update.
class StoredUserPrivacyGroupObject : public PrivacysetupElement<StoredUserPrivacyGroupObject> {
public:
    static constexpr const char* kResourcePath = "/privacysetup/storedUserPrivacyGroups";

    StoredUserPrivacyGroupObject(const ara::rest::Uri& uri, const ara::rest::Uuid& id, std::string name);
};

}  // namespace zorn::client::privacysetup
