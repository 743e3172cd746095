#pragma once

#include <memory>
#include <string>

#include "platform/zorn/client/Element.h"
#include "platform/zorn/common/rest/Allocator.h"

namespace zorn::client::privacysetup {

// What the element classes of the privacysetup resources share: elements are
// made on the REST model's default allocator, and one that the library makes
// without a URI gets the one its resource serves it at. `Derived` names its
// resource's path as kResourcePath.
template <class Derived>
class PrivacysetupElement : public zorn::Element {
public:
    static std::shared_ptr<Derived> Make(std::string name, const ara::rest::Uuid& id, const ara::rest::Uri& uri) {
        const ara::rest::Uri where =
            uri.IsEmpty() ? ara::rest::Uri::Builder(std::string(Derived::kResourcePath) + "/" + id.ToString()).ToUri()
                          : uri;
        return ara::rest::MakeSharedPointer<Derived>(ara::rest::GetDefaultAllocator(), where, id, std::move(name));
    }

protected:
    // Elements reach the service through their resource's REST client.
    PrivacysetupElement(const ara::rest::Uri& uri, const ara::rest::Uuid& id, std::string name)
        : zorn::Element(nullptr, id, uri, std::move(name)) {}
};

}  // namespace zorn::client::privacysetup
