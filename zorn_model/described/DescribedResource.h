#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/zorn/server/ServerResource.h"
#include "zorn_model/descriptions/DescriptionTexts.h"

namespace zorn::server {

// Base of the generated resource classes: a resource at its path (name-based
// Uuid of the path, name its last segment) with its bare description in the
// field "description" and its own parsed description attached as its spec.
// It answers every GET and, where the description offers a creation, checks a
// client's creation by the creation's parameters before the library adds the
// element.
class DescribedResource : public zorn::ServerResource {
protected:
    DescribedResource(const std::string& path, const DescriptionTexts& texts);

    // Every element of the resource as an Element, in the library's order.
    template <class Element>
    std::vector<std::shared_ptr<Element>> GetElementsOf() const {
        return GetChildrenOf<Element>();
    }
};

}  // namespace zorn::server
