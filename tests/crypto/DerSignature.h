#pragma once

#include <cstdint>
#include <vector>

namespace pnc::pnc_common {

// The DER form (SEQUENCE of r and s) of a token signature r || s, as OpenSSL
// reads it.
std::vector<std::uint8_t> DerSignature(const std::vector<std::uint8_t>& r_s);
// The r || s form (32 octets each, P-256) of a DER signature as OpenSSL
// writes it.
std::vector<std::uint8_t> RawSignature(const std::vector<std::uint8_t>& der);

}  // namespace pnc::pnc_common
