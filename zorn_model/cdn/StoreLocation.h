#pragma once

#include <optional>
#include <string>

#include "platform/zorn/common/rest/Uri.h"

namespace pnc::pnc_zorn::cdn {

// Where the store "cdn" serves ("http://127.0.0.1:8301"), and which
// references name a place of it: a client writes references that the
// process fetches and shows to every other client, so only one whose scheme,
// host and port are the store's own counts, without user information, query
// or fragment. A location made without a base names nothing.
class StoreLocation {
public:
    StoreLocation() = default;
    explicit StoreLocation(const ara::rest::Uri& base);

    // The path that the reference names in the store; nothing for any other
    // reference (also for text that is no URI).
    std::optional<std::string> PathOf(const std::string& reference) const;
    // The absolute URI of a path of the store; the path alone without a base.
    std::string UriOf(const std::string& path) const;

private:
    ara::rest::Uri m_base;
};

}  // namespace pnc::pnc_zorn::cdn
