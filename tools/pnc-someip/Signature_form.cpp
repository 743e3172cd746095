/*
 * Turns the 64 raw bytes of a signature into one printable line. Parse picks the form from the
 * option text, and Line splits the bytes into two 32-byte halves and writes them as plain hex or
 * as a DER sequence of two integers.
 */
#include "tools/pnc-someip/Signature_form.h"

#include <botan/bigint.h>
#include <botan/der_enc.h>

#include "tools/pnc-someip/Command_line.h"
#include "tools/pnc-someip/Text_form.h"

namespace pnc::someip_tool {

namespace {

constexpr std::size_t kHalf = 32;

}  // namespace

Signature_form Signature_form::Parse(const std::string& text) {
    if (text == "der") {
        return Signature_form{Kind::der};
    }
    if (text == "rs") {
        return Signature_form{Kind::rs};
    }
    throw Usage_error("--signature takes der or rs, not \"" + text + "\"");
}

std::string Signature_form::Line(const std::vector<std::uint8_t>& r_s) const {
    if (r_s.size() != 2 * kHalf) {
        return "signature none";
    }
    if (kind == Kind::rs) {
        return "signature r=" + Text_form::Hex(r_s.data(), kHalf) + " s=" + Text_form::Hex(r_s.data() + kHalf, kHalf);
    }
    std::vector<std::uint8_t> der;
    // DER integers are signed and minimal: a half starting with 0x80 gains a leading zero byte and
    // leading zeros are dropped, so the length varies.
    Botan::DER_Encoder(der)
        .start_cons(Botan::SEQUENCE)
        .encode(Botan::BigInt(r_s.data(), kHalf))
        .encode(Botan::BigInt(r_s.data() + kHalf, kHalf))
        .end_cons();
    return "signature " + Text_form::Hex(der);
}

}  // namespace pnc::someip_tool
