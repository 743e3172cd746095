#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pnc::pnc_zorn::cdn {

// The seed of the platform's string hash, which the store's entity tags
// follow.
constexpr std::uint64_t kEntityTagSeed = 0xc70f6907;

// MurmurHash64A over the bytes, read as little-endian 64-bit words whatever
// the host's byte order; a last partial word is taken as it is, without
// padding.
std::uint64_t MurmurHash64A(std::string_view bytes, std::uint64_t seed);

// The "etag" of an object: its hash with kEntityTagSeed in lower-case hex
// without leading zeros, between double quotes.
std::string EntityTag(std::string_view bytes);

}  // namespace pnc::pnc_zorn::cdn
