#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/zorn/server/SharedBytes.h"

namespace zorn::detail {

// One request as the server read it: the method and target as sent, each
// header field (trailers of a chunked body included) in the order it came,
// and the whole body, in the room it was read into.
struct HttpRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> fields;
    SharedBytes body;
};

}  // namespace zorn::detail
