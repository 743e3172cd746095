#include "zorn_model/cdn/StoreLocation.h"

#include <strings.h>

#include <stdexcept>

namespace pnc::pnc_zorn::cdn {
namespace {

bool SameInAnyCase(const std::string& first, const std::string& second) {
    return first.size() == second.size() && ::strncasecmp(first.c_str(), second.c_str(), first.size()) == 0;
}

// The port a URI names, or the one its scheme implies.
int PortOf(const ara::rest::Uri& uri) {
    if (uri.GetPort() >= 0) {
        return uri.GetPort();
    }
    if (SameInAnyCase(uri.GetScheme(), "http")) {
        return 80;
    }
    return SameInAnyCase(uri.GetScheme(), "https") ? 443 : -1;
}

}  // namespace

StoreLocation::StoreLocation(const ara::rest::Uri& base) : m_base(base) {}

std::optional<std::string> StoreLocation::PathOf(const std::string& reference) const {
    ara::rest::Uri uri;
    try {
        uri = ara::rest::Uri::Builder(reference).ToUri();
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    // A store path holds none of these: user information ("user:pw@"), a
    // query or a fragment is refused however it is written.
    if (reference.find_first_of("@?#") != std::string::npos || m_base.IsEmpty() || uri.GetScheme().empty() ||
        !SameInAnyCase(uri.GetScheme(), m_base.GetScheme()) || !SameInAnyCase(uri.GetHost(), m_base.GetHost()) ||
        PortOf(uri) != PortOf(m_base)) {
        return std::nullopt;
    }
    return uri.GetPath();
}

std::string StoreLocation::UriOf(const std::string& path) const {
    std::string base = m_base.ToString();
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base + path;
}

}  // namespace pnc::pnc_zorn::cdn
