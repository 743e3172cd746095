#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/zorn/common/rest/ogm/Object.h"
#include "zorn_model/descriptions/ParameterChecks.h"

namespace zorn::server {

// What a resource's entry in a service description says about its elements:
// the allowed values of each enumerated property (of an array property: of
// its items), the range of each integer property, the date-time properties,
// and the parameters of a client's creation (resource POST) and update
// (element POST). Built once per resource; only read afterwards.
class ElementDescription {
public:
    // Throws std::invalid_argument for a property that is not an object.
    explicit ElementDescription(const ara::rest::ogm::Object& resourceEntry);

    // Throws std::out_of_range for a property without an enumeration.
    const std::vector<std::string>& Enumeration(const std::string& property) const;
    // Minimum and maximum; throws std::out_of_range for a property without both.
    std::pair<std::int64_t, std::int64_t> Range(const std::string& property) const;
    const std::vector<std::string>& DateTimeProperties() const { return m_dateTimes; }

    bool OffersCreation() const { return m_offersCreation; }
    const ParameterChecks& Creation() const { return m_creation; }
    bool OffersUpdate() const { return m_offersUpdate; }
    const ParameterChecks& Update() const { return m_update; }

private:
    std::map<std::string, std::vector<std::string>> m_enumerations;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> m_ranges;
    std::vector<std::string> m_dateTimes;
    bool m_offersCreation = false;
    ParameterChecks m_creation;
    bool m_offersUpdate = false;
    ParameterChecks m_update;
};

}  // namespace zorn::server
