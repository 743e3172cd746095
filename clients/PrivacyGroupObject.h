#pragma once

#include <string>

#include "clients/PrivacysetupElement.h"

namespace zorn::client::privacysetup {

// A privacy group of the user; its flag "locationData" decides the privacy
// mode.
class PrivacyGroupObject : public PrivacysetupElement<PrivacyGroupObject> {
public:
    static constexpr const char* kResourcePath = "/privacysetup/privacyGroups";
    static constexpr const char* kLocationData = "locationData";

    PrivacyGroupObject(const ara::rest::Uri& uri, const ara::rest::Uuid& id, std::string name)
        : PrivacysetupElement(uri, id, std::move(name)) {}

    // The boolean "locationData" (a value of an update in progress first);
    // false when the element has no such field or it holds no boolean.
    bool GetLocationData() const;
};

}  // namespace zorn::client::privacysetup
