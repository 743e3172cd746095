#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pnc::someip_tool {

// How the tool, serving PlugAndChargeTrelAdapter, shows the signature that a
// signChallenges push carries (r || s, as the vehicle's token signs): as DER,
// which `openssl pkeyutl -verify -sigfile` takes once turned into bytes, or as
// r and s.
struct Signature_form {
    enum class Kind { der, rs };

    Kind kind = Kind::der;

    // "der" or "rs"; throws Usage_error otherwise.
    static Signature_form Parse(const std::string& text);

    // "signature <DER hex>", "signature r=<hex> s=<hex>", or "signature none"
    // for data that is no P-256 signature (absent, or not 64 octets).
    std::string Line(const std::vector<std::uint8_t>& r_s) const;
};

}  // namespace pnc::someip_tool
