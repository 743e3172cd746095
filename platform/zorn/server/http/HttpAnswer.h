#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/zorn/server/SharedBytes.h"

namespace zorn::detail {

// The answer to one request as a handler fills it in: a status, header
// fields, and either a body of `contentType` or, for an event stream, the
// texts that `stream` gives one after the other until it says `finished`
// (each waits at most a heartbeat); `streamEnded` runs once the stream is
// over, however it ended. A status of 400 or more without a body gets the
// JSON error body of that status.
struct HttpAnswer {
    using Stream = std::function<std::string(bool& finished)>;

    int status = 200;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string contentType;
    // Shared with whoever keeps the bytes, never copied; empty for none.
    SharedBytes body;
    Stream stream;
    std::function<void()> streamEnded;
};

}  // namespace zorn::detail
