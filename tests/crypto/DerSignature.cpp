/*
 * Converts an ECDSA signature between the plain r || s octets and the DER SEQUENCE of two
 * INTEGERs. The two functions undo each other for 64 octet input.
 */
#include "tests/crypto/DerSignature.h"

#include <botan/bigint.h>
#include <botan/ber_dec.h>
#include <botan/der_enc.h>

namespace pnc::pnc_common {

std::vector<std::uint8_t> DerSignature(const std::vector<std::uint8_t>& r_s) {
    // 64 octets split into 32 for r and 32 for s.
    const std::size_t half = r_s.size() / 2;
    std::vector<std::uint8_t> der;
    Botan::DER_Encoder(der)
        .start_cons(Botan::SEQUENCE)
        .encode(Botan::BigInt(r_s.data(), half))
        .encode(Botan::BigInt(r_s.data() + half, half))
        .end_cons();
    return der;
}

std::vector<std::uint8_t> RawSignature(const std::vector<std::uint8_t>& der) {
    Botan::BigInt r;
    Botan::BigInt s;
    Botan::BER_Decoder(der).start_cons(Botan::SEQUENCE).decode(r).decode(s).end_cons();
    // DER drops leading zeros, so each number is padded back to 32 octets.
    std::vector<std::uint8_t> r_s = Botan::unlock(Botan::BigInt::encode_1363(r, 32));
    const auto s_octets = Botan::BigInt::encode_1363(s, 32);
    r_s.insert(r_s.end(), s_octets.begin(), s_octets.end());
    return r_s;
}

}  // namespace pnc::pnc_common
