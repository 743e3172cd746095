#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

namespace pnc::pnc_zorn {

// Authentic time as the common info dispatcher hands it out: year, month
// (1-12), day, hour, minute, second.
using AuthenticTime =
    std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

// Whether the dispatcher's authentic-time provider answers.
bool AuthenticTimeAvailable();
// The dispatcher's authentic time; nothing when no provider answers.
std::optional<AuthenticTime> CurrentAuthenticTime();

}  // namespace pnc::pnc_zorn
