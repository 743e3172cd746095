#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/common/CurlRequest.h"

namespace pnc::test {

// One request as CurlRequest makes it (the same header arguments, the client
// secret presented the same way, 30 s at most, the same answer), made by
// Boost.Beast on the calling thread instead of a curl process: the tests that
// take the process through a credential change hundreds of times ask this
// way, so that their time goes to the process, not to starting clients.
ClientAnswer BeastRequest(const std::string& method, const std::string& uri,
                          const std::vector<std::string>& headers = {},
                          const std::optional<std::string>& body = std::nullopt);

}  // namespace pnc::test
