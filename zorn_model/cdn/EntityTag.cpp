/*
 * Hashes an object's bytes in 8-byte words, mixes in the 1 to 7 bytes that remain, and writes the
 * result as quoted hex. No state is kept, so equal bytes give equal tags.
 */
#include "zorn_model/cdn/EntityTag.h"

#include <sstream>

namespace pnc::pnc_zorn::cdn {
namespace {

constexpr std::uint64_t kMultiplier = 0xc6a4a7935bd1e995ULL;
constexpr int kShift = 47;

// The little-endian value of `count` bytes from `at`.
std::uint64_t LoadLittleEndian(const unsigned char* at, std::size_t count) {
    std::uint64_t value = 0;
    // Runs from the last byte down so that the first ends up lowest: the bytes 01 02 give 0x0201.
    for (std::size_t i = count; i > 0; --i) {
        value = (value << 8) | at[i - 1];
    }
    return value;
}

// Folds the top 17 bits into the lowest ones, which a multiplication alone never reaches from
// above.
std::uint64_t ShiftMix(std::uint64_t value) { return value ^ (value >> kShift); }

}  // namespace

std::uint64_t MurmurHash64A(std::string_view bytes, std::uint64_t seed) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    // Clears the low three bits: 13 bytes give 8 here and leave 5 for the tail.
    const std::size_t whole = size & ~std::size_t{7};
    std::uint64_t hash = seed ^ (static_cast<std::uint64_t>(size) * kMultiplier);
    for (std::size_t at = 0; at < whole; at += 8) {
        hash ^= ShiftMix(LoadLittleEndian(data + at, 8) * kMultiplier) * kMultiplier;
        hash *= kMultiplier;
    }
    if (whole != size) {
        hash ^= LoadLittleEndian(data + whole, size - whole);
        hash *= kMultiplier;
    }
    return ShiftMix(ShiftMix(hash) * kMultiplier);
}

std::string EntityTag(std::string_view bytes) {
    std::ostringstream tag;
    tag << '"' << std::hex << MurmurHash64A(bytes, kEntityTagSeed) << '"';
    return tag.str();
}

}  // namespace pnc::pnc_zorn::cdn
