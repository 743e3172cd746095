/*
 * Finds the entry that describes a resource and answers questions about methods, events,
 * parameters and model from it. The constructor does the search once, and the other methods only
 * walk down from m_entry, a bare pointer into the graph that m_spec keeps alive, so the two have
 * to change together. A resource without an entry can be read and raises events; with one, only
 * what the entry lists is offered.
 */
#include "platform/zorn/server/routing/ServiceDescription.h"

#include <algorithm>
#include <cctype>

#include "platform/zorn/common/rest/ogm/Array.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "platform/zorn/server/ServerResource.h"

namespace zorn::detail {
namespace {

using ara::rest::ogm::Cast;
using ara::rest::ogm::Object;

// Takes null and gives null, also when the member is missing or no object, so lookups can be
// chained without a check at each step.
const Object* MemberObject(const Object* object, const std::string& name) {
    if (object == nullptr) {
        return nullptr;
    }
    const auto* field = object->GetField(name);
    return field != nullptr ? Cast<Object>(&field->GetValue()) : nullptr;
}

}  // namespace

ServiceDescription::ServiceDescription(const ServerResource& resource) {
    const std::string name = resource.GetName();
    m_spec = resource.GetSpec();
    m_entry = MemberObject(m_spec.get(), name);
    if (m_entry == nullptr) {
        // The resource's own spec comes first; only when it has no entry of that name is the
        // service's searched, under "resources". A resource without a parent ends up with no
        // entry.
        const auto service = resource.GetParent();
        m_spec = service ? service->GetSpec() : nullptr;
        m_entry = MemberObject(MemberObject(m_spec.get(), "resources"), name);
    }
    if (m_entry == nullptr) {
        // Without an entry nothing points into the graph, so it need not be kept.
        m_spec.reset();
    }
}

// No entry means GET alone, but an entry that lacks this level gives an empty list, and then no
// method is allowed. Endpoints "get" and "post" give "GET" and "POST".
std::vector<std::string> ServiceDescription::Methods(const std::string& level) const {
    if (m_entry == nullptr) {
        return {"GET"};
    }
    std::vector<std::string> methods;
    if (const auto* endpoints = MemberObject(MemberObject(m_entry, "endpoints"), level)) {
        for (const auto& field : endpoints->GetFields()) {
            std::string method = field.GetName();
            // Upper case, because the router compares these names with the request's method letter
            // by letter.
            std::transform(method.begin(), method.end(), method.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            methods.push_back(method);
        }
    }
    return methods;
}

std::vector<std::string> ServiceDescription::ResourceMethods() const { return Methods("resource"); }

std::vector<std::string> ServiceDescription::ElementMethods() const { return Methods("element"); }

// With ["resource"] listed, "resource" gives true and "element" false. An entry without such an
// array raises none, and items that are no strings are skipped.
bool ServiceDescription::RaisesEvents(const std::string& level) const {
    if (m_entry == nullptr) {
        return true;
    }
    const auto* field = m_entry->GetField("systemTriggeredEvents");
    const auto* events = field != nullptr ? Cast<ara::rest::ogm::Array>(&field->GetValue()) : nullptr;
    if (events == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < events->Size(); ++i) {
        const auto* text = Cast<ara::rest::ogm::String>(&events->At(i));
        if (text != nullptr && text->GetValue() == level) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ServiceDescription::ResourceQueryParameters() const {
    std::vector<std::string> names;
    // Follows endpoints, resource, get, parameters, properties; a gap anywhere, or no entry at
    // all, leaves the list empty.
    const auto* get = MemberObject(MemberObject(MemberObject(m_entry, "endpoints"), "resource"), "get");
    if (const auto* properties = MemberObject(MemberObject(get, "parameters"), "properties")) {
        for (const auto& field : properties->GetFields()) {
            names.push_back(field.GetName());
        }
    }
    return names;
}

// Empty when there is no entry, no model or no name that is a string; callers cannot tell these
// cases apart.
std::string ServiceDescription::ElementModelName() const {
    const auto* model = MemberObject(m_entry, "model");
    const auto* field = model != nullptr ? model->GetField("name") : nullptr;
    const auto* name = field != nullptr ? Cast<ara::rest::ogm::String>(&field->GetValue()) : nullptr;
    return name != nullptr ? name->GetValue() : std::string();
}

}  // namespace zorn::detail
