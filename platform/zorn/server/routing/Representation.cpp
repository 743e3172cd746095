/*
 * Builds the graphs by taking what the model's objects say of themselves and adding lists of what
 * lies below them. Detail shrinks with distance: Resource carries its elements in full, Service
 * names its resources by Identity alone, and Root lists services by ServiceSummary. Nothing is
 * cached, so each call reads the model as it is at that moment.
 */
#include "platform/zorn/server/routing/Representation.h"

#include "platform/zorn/common/detail/Values.h"
#include "platform/zorn/common/rest/ogm/Array.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "platform/zorn/server/ServerService.h"

namespace zorn::detail {

using ara::rest::ogm::Array;
using ara::rest::ogm::Object;
using ara::rest::ogm::String;

namespace {

// Every pair has to match, so an empty filter lets each element through and a field the element
// lacks rules it out. Two pairs with the same name and different texts match nothing, since the
// one field found has one text.
bool Matches(const Object& graph, const Representation::Filter& filter) {
    for (const auto& [name, text] : filter) {
        const auto* field = graph.GetField(name);
        if (field == nullptr || TextOf(field->GetValue()) != text) {
            return false;
        }
    }
    return true;
}

// Shared by the resource list of a service and the service list of the root, which keeps their
// entries in the same shape.
Object Identity(const BaseXObject& object) {
    Object graph;
    graph.Set("id", String(object.GetUuid().ToString()));
    graph.Set("uri", String(object.GetUri().ToString()));
    graph.Set("name", String(object.GetName()));
    return graph;
}

Array Versions(const ServerService& service) {
    Array versions;
    for (const auto& version : service.GetVersions()) {
        versions.Append(String(version));
    }
    return versions;
}

}  // namespace

Object Representation::Resource(const ServerResource& resource, const Filter& filter) {
    Object graph = resource.ToOGM();
    Array elements;
    for (const auto& element : resource.GetElements()) {
        Object elementGraph = element->ToOGM();
        // The filter looks at the graph that would be sent, not at the element, so it can only
        // test fields that a client also sees.
        if (Matches(elementGraph, filter)) {
            elements.Append(elementGraph);
        }
    }
    // Set even when no element matched: clients then find an empty array rather than no member.
    graph.Set("elements", elements);
    return graph;
}

Object Representation::Service(const ServerService& service) {
    Object graph = service.ToOGM();
    graph.Set("versions", Versions(service));
    Array resources;
    for (const auto& resource : service.GetResources()) {
        resources.Append(Identity(*resource));
    }
    graph.Set("resources", resources);
    return graph;
}

// Leaves out the service's own ToOGM() fields and its resources; a client finds those by following
// "uri".
Object Representation::ServiceSummary(const ServerService& service) {
    Object graph = Identity(service);
    graph.Set("versions", Versions(service));
    return graph;
}

Object Representation::Root(const std::string& serverName,
                            const std::vector<std::shared_ptr<ServerService>>& services) {
    Object graph;
    graph.Set("name", String(serverName));
    Array summaries;
    for (const auto& service : services) {
        summaries.Append(ServiceSummary(*service));
    }
    graph.Set("services", summaries);
    return graph;
}

}  // namespace zorn::detail
