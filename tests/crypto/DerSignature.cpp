#include "tests/crypto/DerSignature.h"

#include <botan/bigint.h>
#include <botan/der_enc.h>

namespace pnc::pnc_common {

std::vector<std::uint8_t> DerSignature(const std::vector<std::uint8_t>& r_s) {
    const std::size_t half = r_s.size() / 2;
    std::vector<std::uint8_t> der;
    Botan::DER_Encoder(der)
        .start_cons(Botan::SEQUENCE)
        .encode(Botan::BigInt(r_s.data(), half))
        .encode(Botan::BigInt(r_s.data() + half, half))
        .end_cons();
    return der;
}

}  // namespace pnc::pnc_common
