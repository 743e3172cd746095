#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace zorn {

// Which services a registry lookup or subscription is about.
class Query {
public:
    // Admits only services of this name (or of these names); a query without
    // a name filter admits every service.
    Query& FilterByName(const std::string& name);
    Query& FilterByName(const std::vector<std::string>& names);
    Query& FilterByName(std::initializer_list<std::string> names) {
        return FilterByName(std::vector<std::string>(names));
    }
    bool Matches(const std::string& name) const;

private:
    std::vector<std::string> m_names;
};

}  // namespace zorn
