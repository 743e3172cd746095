#pragma once

#include <memory>
#include <string>

#include "platform/zorn/client/Resource.h"

namespace zorn::client::privacysetup {

// What the resource classes of the privacysetup service share: a name-based
// identifier and the URI of their path, and elements of class `ElementT`.
template <class ElementT>
class PrivacysetupResource : public zorn::Resource {
public:
    std::shared_ptr<zorn::Element> MakeElement(const ara::rest::Uuid& id, const ara::rest::Uri& uri,
                                               std::string name) override {
        return ElementT::Make(std::move(name), id, uri);
    }

protected:
    PrivacysetupResource(const std::shared_ptr<ara::rest::Client>& client, std::string name)
        : zorn::Resource(client, ara::rest::Uuid::MakeV5(ElementT::kResourcePath),
                         ara::rest::Uri::Builder(ElementT::kResourcePath).ToUri(), std::move(name)) {}
};

}  // namespace zorn::client::privacysetup
