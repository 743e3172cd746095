#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "tests/common/ShellCommand.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::pnc_common {
namespace {

using provisioning::FreshToken;
using provisioning::PkiRole;

// What pkcs11-tool (OpenSC) lists of the fixture's token, logged in.
std::string ObjectListOfPkcs11Tool(const FreshToken& token) {
    const std::string command = "pkcs11-tool --module /usr/lib/softhsm/libsofthsm2.so --token-label pnc "
                                "--list-objects --login --pin " + token.Pin() + " 2>/dev/null";
    return pnc::test::RunShellCommand(command).output;
}

TEST(IndependentReaderTest, Pkcs11ToolSeesTheStoredLabels) {
    FreshToken token;
    token.AddCertificate("5_16843009", token.Pki().Certificate(PkiRole::V2gRootCa));  // id 01 01 01 01
    token.AddCertificate("5_21", token.Pki().Certificate(PkiRole::CpoSubCa1));
    token.SeedTemporaryKeyPair(1);

    // pkcs11-tool prints a label as its octets up to the first zero octet.
    const std::string listing = ObjectListOfPkcs11Tool(token);
    const std::string prefix = "  label:      ";
    const std::string expected[] = {
        std::string("\x05\x01\x01\x01\x01"),  // all five octets, least significant first
        std::string("\x05\x15"),              // 05 15 00 00 00
        std::string("\x05\x51"),              // private key 5_81
        std::string("\x05\x5B"),              // public key 5_91
        std::string("\x01\x0A"),              // the trust anchor, 1_10 .. 1_15
        std::string("\x01\x0B"), std::string("\x01\x0C"), std::string("\x01\x0D"),
        std::string("\x01\x0E"), std::string("\x01\x0F"),
    };
    EXPECT_EQ(pnc::test::CountOccurrences(listing, prefix), std::size(expected)) << listing;
    for (const auto& label : expected) {
        EXPECT_EQ(pnc::test::CountOccurrences(listing, prefix + label + "\n"), 1u) << "label octets " << std::hex << int(label[0]) << " "
                                                               << int(label[1]);
    }
}

}  // namespace
}  // namespace pnc::pnc_common
