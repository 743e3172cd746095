/*
 * Turns a resource's entry into what its elements are checked against: enumerations, ranges and
 * date-time names from the model's properties, and parameter checks from the post methods of the
 * endpoints. Everything is read in the constructor. Enumeration and Range afterwards throw for a
 * property they hold nothing for, so a wrong property name shows up as an error.
 */
#include "zorn_model/descriptions/ElementDescription.h"

#include <stdexcept>

#include "zorn_model/descriptions/DescriptionValues.h"

namespace zorn::server {

using ara::rest::ogm::Object;
using description_values::MemberInteger;
using description_values::MemberObject;
using description_values::MemberText;
using description_values::MemberTexts;

namespace {

// The method object of a level ("resource", "element") of the endpoints;
// nullptr when the method is not offered.
const Object* Method(const Object& resourceEntry, const std::string& level, const std::string& method) {
    // A missing level ends the chain as nullptr, so an entry without endpoints reads as one that
    // offers no method.
    const Object* endpoints = MemberObject(resourceEntry, "endpoints");
    const Object* methods = endpoints != nullptr ? MemberObject(*endpoints, level) : nullptr;
    return methods != nullptr ? MemberObject(*methods, method) : nullptr;
}

}  // namespace

ElementDescription::ElementDescription(const Object& resourceEntry) {
    const Object* model = MemberObject(resourceEntry, "model");
    // An entry without a model is accepted and leaves the tables empty.
    const Object* properties = model != nullptr ? MemberObject(*model, "properties") : nullptr;
    if (properties != nullptr) {
        for (const auto& field : properties->GetFields()) {
            const auto* property = ara::rest::ogm::Cast<Object>(&field.GetValue());
            if (property == nullptr) {
                throw std::invalid_argument("service description: property \"" + field.GetName() +
                                            "\" is not an object");
            }
            const Object* items = MemberObject(*property, "items");
            // An array property carries its enumeration on its items, another one on itself:
            // {"items": {"enum": ["A", "B"]}} gives A and B. Once there is an items object, an
            // "enum" beside it is not read.
            auto values = MemberTexts(items != nullptr ? *items : *property, "enum");
            if (!values.empty()) {
                m_enumerations[field.GetName()] = std::move(values);
            }
            const auto minimum = MemberInteger(*property, "minimum");
            const auto maximum = MemberInteger(*property, "maximum");
            // Both bounds are needed: with a minimum of 0 and no maximum nothing is stored, and
            // Range throws for the property.
            if (minimum && maximum) {
                m_ranges[field.GetName()] = {*minimum, *maximum};
            }
            if (MemberText(*property, "format") == "date-time") {
                m_dateTimes.push_back(field.GetName());
            }
        }
    }
    if (const Object* post = Method(resourceEntry, "resource", "post")) {
        // The flag is kept apart because default checks look just like those of a post without
        // parameters. An empty post object still offers creation, with a body that may hold only
        // "id" and "name".
        m_offersCreation = true;
        m_creation = ParameterChecks(*post);
    }
    if (const Object* post = Method(resourceEntry, "element", "post")) {
        m_offersUpdate = true;
        m_update = ParameterChecks(*post);
    }
}

const std::vector<std::string>& ElementDescription::Enumeration(const std::string& property) const {
    const auto found = m_enumerations.find(property);
    if (found == m_enumerations.end()) {
        throw std::out_of_range("service description: \"" + property + "\" has no enumeration");
    }
    return found->second;
}

std::pair<std::int64_t, std::int64_t> ElementDescription::Range(const std::string& property) const {
    const auto found = m_ranges.find(property);
    if (found == m_ranges.end()) {
        throw std::out_of_range("service description: \"" + property + "\" has no range");
    }
    return found->second;
}

}  // namespace zorn::server
