#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/zorn/common/rest/ogm/Object.h"

namespace zorn {
class ServerResource;
}

namespace zorn::detail {

// What the JSON description says about one resource: which methods its
// "endpoints" offer on the resource and on its elements, which events it
// raises ("systemTriggeredEvents"), its GET parameters and its element model
// name. The entry is the resource's own description (an object whose member
// is named like the resource) or, failing that, the member of the service
// description's "resources". A resource without a description can be read
// (GET) but not changed.
class ServiceDescription {
public:
    explicit ServiceDescription(const ServerResource& resource);

    // Upper-case method names ("GET", "POST", "DELETE") allowed on the
    // resource, respectively on one of its elements.
    std::vector<std::string> ResourceMethods() const;
    std::vector<std::string> ElementMethods() const;
    // Whether subscriptions of the level ("resource", "element") are offered.
    bool RaisesEvents(const std::string& level) const;
    // Names of the parameters of the resource's GET (filters).
    std::vector<std::string> ResourceQueryParameters() const;
    // The "name" of the "model"; "" when not described.
    std::string ElementModelName() const;

private:
    std::vector<std::string> Methods(const std::string& level) const;

    // Keeps the description alive while m_entry points into it.
    std::shared_ptr<const ara::rest::ogm::Object> m_spec;
    const ara::rest::ogm::Object* m_entry = nullptr;
};

}  // namespace zorn::detail
