#pragma once

#include <string>

#include "clients/PrivacysetupElement.h"

namespace zorn::client::privacysetup {

// An element of privacyModes; the system reads none of its fields.
class PrivacyModeObject : public PrivacysetupElement<PrivacyModeObject> {
public:
    static constexpr const char* kResourcePath = "/privacysetup/privacyModes";

    PrivacyModeObject(const ara::rest::Uri& uri, const ara::rest::Uuid& id, std::string name)
        : PrivacysetupElement(uri, id, std::move(name)) {}
};

}  // namespace zorn::client::privacysetup
