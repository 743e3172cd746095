#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/zorn/common/rest/ogm/Object.h"
#include "zorn_model/descriptions/ElementDescription.h"

namespace zorn::server {

// The texts of one served service's JSON description, all derived from the one
// compiled-in file when first asked for, so that nothing is written twice:
//   - the service text: the whole description as compact JSON;
//   - per resource, its own text: {"<resource>": <its entry in the service text>};
//   - the bare "description" texts of the service and of each resource;
//   - the parsed forms that the services and resources are served by, and
//     what each resource's entry says about its elements.
// Built once and only read afterwards, so any thread may use them.
class DescriptionTexts {
public:
    static const DescriptionTexts& PlugAndChargeCertificateAdministration();
    static const DescriptionTexts& FactoryReset();
    static const DescriptionTexts& Cdn();

    // Throws std::invalid_argument when the text is no service description
    // (no "description" text or no "resources" object).
    explicit DescriptionTexts(const std::string& json);

    const std::string& ServiceText() const { return m_serviceText; }
    const std::string& ServiceDescription() const { return m_serviceDescription; }
    std::shared_ptr<const ara::rest::ogm::Object> ServiceSpec() const { return m_serviceSpec; }

    // In the order of the description.
    const std::vector<std::string>& ResourceNames() const { return m_resourceNames; }
    // The next four throw std::out_of_range for a resource the service does
    // not describe.
    const std::string& ResourceText(const std::string& resource) const;
    const std::string& ResourceDescription(const std::string& resource) const;
    std::shared_ptr<const ara::rest::ogm::Object> ResourceSpec(const std::string& resource) const;
    std::shared_ptr<const ElementDescription> Elements(const std::string& resource) const;

private:
    struct Resource {
        std::string text;
        std::string description;
        std::shared_ptr<const ara::rest::ogm::Object> spec;
        std::shared_ptr<const ElementDescription> elements;
    };
    const Resource& Find(const std::string& resource) const;

    std::shared_ptr<const ara::rest::ogm::Object> m_serviceSpec;
    std::string m_serviceText;
    std::string m_serviceDescription;
    std::vector<std::string> m_resourceNames;
    std::map<std::string, Resource> m_resources;
};

}  // namespace zorn::server
