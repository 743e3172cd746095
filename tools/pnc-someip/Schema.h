#pragma once

#include <string>
#include <vector>

#include "tools/pnc-someip/Service_description.h"

namespace pnc::someip_tool {

// The service interfaces the tool can decode and encode: its built-in ones
// and those of schema files given on the command line. Format:
//   {"services": [{"name": "...", "alias": "...",
//     "types": {"NAME": {"tlv": [{"name": ..., "tag": "0x2000", "type": ...}]}
//                       or {"fixed": [{"name": ..., "type": ...}]}},
//     "fields": [{"name": ..., "type": ..., "get": N, "notify": N, "set": N}],
//     "methods": [{"name": ..., "id": N, "arguments": [TYPE...], "output": TYPE}],
//     "events": [{"name": ..., "id": N, "type": TYPE}]}]}
class Schema {
public:
    // Adds the services of a schema text. Throws std::invalid_argument naming `origin` and the fault:
    // a type that does not exist, a tag whose wire type does not fit its member, a missing key.
    void Add(const std::string& text, const std::string& origin);

    // By qualified name or alias; nothing when unknown.
    const Service_description* Find(const std::string& nameOrAlias) const;
    const std::vector<Service_description>& Services() const { return m_services; }

private:
    std::vector<Service_description> m_services;
};

}  // namespace pnc::someip_tool
