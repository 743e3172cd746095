/*
 * Checks the conversion of BER with indefinite lengths into the same structure with definite
 * lengths. Inputs and expected outputs are written as hex and compared octet by octet, and input
 * that is malformed or nested too deeply must end in a Decoding_Error.
 */
#include <gtest/gtest.h>

#include <botan/exceptn.h>
#include <botan/hex.h>

#include <string>
#include <vector>

#include "platform/pkcs11/detail/DefiniteLengthEncoding.h"

namespace Botan::PKCS11::detail {
namespace {

// hex_decode skips white space, so the blanks in the tables only set the elements apart.
std::vector<uint8_t> Hex(const std::string& text) { return Botan::hex_decode(text); }

TEST(DefiniteLengthEncodingTest, IndefiniteLengthsBecomeDefiniteAtEveryDepth) {
    struct Case {
        const char* ber;
        const char* der;
    };
    // In the first case the outer length was definite already but must still shrink: 0c counts the
    // inner end-of-contents, and without those two octets 12 becomes 10, 0a.
    const Case cases[] = {
        {"300c0603550403a080020105 0000", "300a0603550403a003020105"},         // indefinite inside definite
        {"3080 3080 020105 0000 0000", "3005 3003 020105"},                    // nested indefinite
        {"3080 0603550403 a080 02020505 0000 0000", "300b 0603550403 a004 02020505"},
        {"300a0603550403a003020105", "300a0603550403a003020105"},              // DER stays as it is
        {"bf1f80 0400 0000", "bf1f02 0400"},                                   // high tag number
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefiniteLengthEncoding::Convert(Hex(c.ber)), Hex(c.der)) << c.ber;
    }
    // A content of more than 127 octets gets a long-form length.
    std::vector<uint8_t> long_ber = Hex("3080 0481c8");
    long_ber.resize(long_ber.size() + 200, 0xAB);
    long_ber.insert(long_ber.end(), {0x00, 0x00});
    const auto converted = DefiniteLengthEncoding::Convert(long_ber);
    // The 200 octets of content give 81c8; with their own three header octets they make 203, which
    // gives the outer 81cb.
    EXPECT_EQ(std::vector<uint8_t>(converted.begin(), converted.begin() + 6), Hex("3081cb0481c8"));
}

TEST(DefiniteLengthEncodingTest, MalformedInputIsRefused) {
    for (const char* ber : {
             "3080 020105",            // no end-of-contents
             "0480 0000",              // indefinite primitive
             "300a 020105",            // truncated
             "3085 0000000001 00",     // length field too large
             "3080 0001 0000",         // end-of-contents with a length
             "bf",                     // tag without length
         }) {
        EXPECT_THROW(DefiniteLengthEncoding::Convert(Hex(ber)), Decoding_Error) << ber;
    }
    // All 40 levels are closed correctly, so the depth is the only ground for the refusal.
    std::vector<uint8_t> deep;
    for (int i = 0; i < 40; ++i) {
        deep.insert(deep.end(), {0x30, 0x80});
    }
    for (int i = 0; i < 40; ++i) {
        deep.insert(deep.end(), {0x00, 0x00});
    }
    EXPECT_THROW(DefiniteLengthEncoding::Convert(deep), Decoding_Error);
}

}  // namespace
}  // namespace Botan::PKCS11::detail
