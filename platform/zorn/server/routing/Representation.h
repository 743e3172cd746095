#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/zorn/common/rest/ogm/Object.h"

namespace zorn {
class ServerResource;
class ServerService;
}  // namespace zorn

namespace zorn::detail {

// The object graphs a server answers with and pushes to subscribers.
//   element:  the element's ToOGM()
//   resource: its ToOGM() and "elements": [element, ...]
//   service:  its ToOGM(), "versions": [...], "resources": [{id, uri, name}, ...]
//   root:     {"name": server name, "services": [{id, uri, name, versions}, ...]}
class Representation {
public:
    // Field name and text an element must show to be listed.
    using Filter = std::vector<std::pair<std::string, std::string>>;

    static ara::rest::ogm::Object Resource(const ServerResource& resource, const Filter& filter = {});
    static ara::rest::ogm::Object Service(const ServerService& service);
    static ara::rest::ogm::Object ServiceSummary(const ServerService& service);
    static ara::rest::ogm::Object Root(const std::string& serverName,
                                       const std::vector<std::shared_ptr<ServerService>>& services);
};

}  // namespace zorn::detail
