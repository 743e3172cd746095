/*
 * Parses a service's JSON description once and derives from it the texts and parsed objects that
 * services, resources and elements are built from. Each named accessor keeps one instance for the
 * whole process. The constructor fills one entry per resource, and the per-resource lookups all go
 * through Find, which throws for an unknown name.
 */
#include "zorn_model/descriptions/DescriptionTexts.h"

#include <stdexcept>

#include "platform/zorn/common/rest/serialize/JSONSerializer.h"
#include "zorn_model/descriptions/DescriptionValues.h"
#include "zorn_model/descriptions/EmbeddedDescriptions.h"

namespace zorn::server {

using ara::rest::ogm::Object;
using description_values::MemberObject;
using description_values::MemberText;

// The local static is built on the first call, and the language makes concurrent first calls wait
// for it. If the constructor throws, the caller gets the exception and the next call tries again.
const DescriptionTexts& DescriptionTexts::PlugAndChargeCertificateAdministration() {
    static const DescriptionTexts texts(descriptions::PlugAndChargeCertificateAdministrationJson());
    return texts;
}

const DescriptionTexts& DescriptionTexts::FactoryReset() {
    static const DescriptionTexts texts(descriptions::FactoryResetJson());
    return texts;
}

const DescriptionTexts& DescriptionTexts::Cdn() {
    static const DescriptionTexts texts(descriptions::CdnJson());
    return texts;
}

DescriptionTexts::DescriptionTexts(const std::string& json) {
    const ara::rest::serialize::JSONSerializer serializer;
    m_serviceSpec = serializer.Deserialize(json);
    m_serviceText = serializer.Serialize(*m_serviceSpec);
    m_serviceDescription = MemberText(*m_serviceSpec, "description");
    const Object* resources = MemberObject(*m_serviceSpec, "resources");
    // MemberText gives "" for an absent, non-text or empty description alike, so all three are
    // refused. A "resources" object without entries passes.
    if (m_serviceDescription.empty() || resources == nullptr) {
        throw std::invalid_argument("service description without \"description\" or \"resources\"");
    }
    for (const auto& entry : resources->GetFields()) {
        const auto* resource = ara::rest::ogm::Cast<Object>(&entry.GetValue());
        if (resource == nullptr) {
            throw std::invalid_argument("service description: resource \"" + entry.GetName() + "\" is not an object");
        }
        // Puts the entry back under its own name, so that the resource's text and its spec come
        // from the same object.
        auto own = std::make_shared<Object>();
        own->Set(entry.GetName(), *resource);
        // Keeps the order of the description, which the map, sorted by name, would lose.
        m_resourceNames.push_back(entry.GetName());
        m_resources[entry.GetName()] = Resource{serializer.Serialize(*own), MemberText(*resource, "description"), own,
                                                std::make_shared<const ElementDescription>(*resource)};
    }
}

// The reference points into the map, which does not change after construction, so it stays valid
// as long as this object.
const DescriptionTexts::Resource& DescriptionTexts::Find(const std::string& resource) const {
    const auto found = m_resources.find(resource);
    if (found == m_resources.end()) {
        throw std::out_of_range("service description: no resource \"" + resource + "\"");
    }
    return found->second;
}

const std::string& DescriptionTexts::ResourceText(const std::string& resource) const { return Find(resource).text; }

const std::string& DescriptionTexts::ResourceDescription(const std::string& resource) const {
    return Find(resource).description;
}

std::shared_ptr<const Object> DescriptionTexts::ResourceSpec(const std::string& resource) const {
    return Find(resource).spec;
}

std::shared_ptr<const ElementDescription> DescriptionTexts::Elements(const std::string& resource) const {
    return Find(resource).elements;
}

}  // namespace zorn::server
