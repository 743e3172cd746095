/*
 * Checks that the crypto wrapper takes a certificate chain out of a PKCS #7 structure and refuses
 * other input. Good chains are written by the openssl command line from certificates of a freshly
 * provisioned token; the refused inputs are damaged chains, a real signed message and structures
 * encoded by hand. The decoded certificates are compared with the token's own, and the captured
 * log shows what the wrapper reported. The fixture connects the wrapper before each test body and
 * disconnects it afterwards.
 */
#include <gtest/gtest.h>

#include <botan/data_src.h>
#include <botan/exceptn.h>
#include <botan/der_enc.h>
#include <botan/pem.h>
#include <botan/pkcs8.h>

#include <string>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/log/CaptureSink.h"
#include "platform/pkcs11/PKCS7.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::pnc_common {
namespace {

using provisioning::FreshToken;
using provisioning::PkiRole;

class Pkcs7Test : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a wrapper that
    // did not connect; TearDown still runs.
    void SetUp() override { ASSERT_TRUE(wrapper.Connect_tee()); }
    void TearDown() override { wrapper.Disconnect_tee(); }

    // The chain as "openssl crl2pkcs7 -nocrl" writes it, in this order.
    std::string OpensslChain(const std::vector<PkiRole>& roles) {
        std::string arguments = "crl2pkcs7 -nocrl -outform DER -out chain.p7b";
        for (std::size_t i = 0; i < roles.size(); ++i) {
            const std::string file = "certificate" + std::to_string(i) + ".pem";
            // The index in the file name keeps the certificates apart, and the -certfile arguments
            // follow the order of the roles.
            openssl.Write(file, Botan::PEM_Code::encode(token.Pki().Certificate(roles[i]).BER_encode(), "CERTIFICATE"));
            arguments += " -certfile " + file;
        }
        const auto result = openssl.Run(arguments);
        // EXPECT is needed because ASSERT returns without a value, which does not compile in a
        // function returning a string.
        EXPECT_EQ(result.exit_code, 0) << result.output;
        const auto octets = openssl.Read("chain.p7b");
        return std::string(octets.begin(), octets.end());
    }

    // Members are destroyed in reverse order, so the token, declared first, outlives the wrapper,
    // declared last.
    FreshToken token;
    OpensslCli openssl;
    ara::log::CaptureSink capture;
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
};

// The same structure with indefinite lengths for ContentInfo and its [0].
std::string WithIndefiniteOuterLengths(const std::string& der) {
    // Returns the index of the first content octet after a one-octet tag. A length octet below
    // 0x80 is the length itself, so the content starts at at + 2; with the top bit set, the low
    // seven bits count the length octets that follow, so 0x82 gives at + 4.
    auto skip_header = [&der](std::size_t at) {
        const auto length_octet = static_cast<unsigned char>(der[at + 1]);
        return at + 2 + ((length_octet & 0x80) != 0 ? (length_octet & 0x7F) : 0);
    };
    const std::size_t oid_at = skip_header(0);
    // Reads the length as a single octet, which holds for the signedData identifier: 9 content
    // octets, so the element ends 11 octets after it starts.
    const std::size_t oid_end = oid_at + 2 + static_cast<unsigned char>(der[oid_at + 1]);
    const std::size_t signed_data_at = skip_header(oid_end);
    // Length octet 0x80 means indefinite, and each such element must be closed by two zero octets.
    // The four zeros close [0] and then ContentInfo, while the SignedData inside keeps its
    // definite lengths.
    return std::string("\x30\x80", 2) + der.substr(oid_at, oid_end - oid_at) + std::string("\xA0\x80", 2) +
           der.substr(signed_data_at) + std::string(4, '\0');
}

TEST_F(Pkcs7Test, ChainsWrittenByOpensslDecodeInTheirOrder) {
    const std::vector<PkiRole> order = {PkiRole::Vehicle, PkiRole::OemSubCa2, PkiRole::OemSubCa1};
    const std::string chain = OpensslChain(order);
    for (const auto& input : {chain, WithIndefiniteOuterLengths(chain)}) {
        std::vector<Botan::X509_Certificate> certificates;
        ASSERT_TRUE(wrapper.ExtractPKCS7CertificateChain(input, certificates));
        ASSERT_EQ(certificates.size(), order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(certificates[i], token.Pki().Certificate(order[i])) << i;
        }
    }
    EXPECT_TRUE(capture.Contains("ExtractPKCS7CertificateChain crt count = 3"));
    EXPECT_TRUE(capture.Contains("ExtractPKCS7CertificateChain veh crt name = WPNC0000000000001"));
}

// A SignedData built by hand: content type, then optional CRL set and signer set.
std::string HandMadeSignedData(const std::string& content_type, bool with_crls) {
    // Writes version 1, an empty digest algorithm set and a content info without content. The
    // certificates field is never written, so a correct content type with no CRLs gives a
    // well-formed structure with an empty chain.
    std::vector<uint8_t> out;
    Botan::DER_Encoder encoder(out);
    encoder.start_cons(Botan::SEQUENCE)
        .encode(Botan::OID(content_type))
        .start_explicit(0)
        .start_cons(Botan::SEQUENCE)
        .encode(size_t(1))
        .start_cons(Botan::SET)
        .end_cons()
        .start_cons(Botan::SEQUENCE)
        .encode(Botan::OID("1.2.840.113549.1.7.1"))
        .end_cons();
    if (with_crls) {
        // In SignedData, context tag 1 marks the CRLs and tag 0 the certificates. The field is
        // empty, so its mere presence has to cause the refusal.
        encoder.start_cons(Botan::ASN1_Tag(1), Botan::CONTEXT_SPECIFIC).end_cons();
    }
    encoder.start_cons(Botan::SET).end_cons().end_cons().end_explicit().end_cons();
    return std::string(out.begin(), out.end());
}

TEST_F(Pkcs7Test, AnythingButACertificatesOnlySignedDataIsRefused) {
    const std::string chain = OpensslChain({PkiRole::Vehicle});
    openssl.Write("message.txt", std::string("hello"));
    openssl.Write("signer.pem",
                  Botan::PEM_Code::encode(token.Pki().Certificate(PkiRole::Vehicle).BER_encode(), "CERTIFICATE"));
    openssl.Write("key.pem", Botan::PKCS8::PEM_encode(token.Pki().Key(PkiRole::Vehicle)));
    // With -nodetach the message is embedded, so this output is a valid SignedData that carries
    // content and a signer besides the certificate.
    const auto signing = openssl.Run(
        "cms -sign -binary -nodetach -outform DER -in message.txt -signer signer.pem -inkey key.pem -out signed.der");
    ASSERT_EQ(signing.exit_code, 0) << signing.output;
    const auto signed_octets = openssl.Read("signed.der");

    struct Case {
        const char* name;
        std::string input;
    };
    const Case cases[] = {
        {"empty", ""},
        {"garbage", "garbage that is no ASN.1"},
        {"truncated", chain.substr(0, chain.size() - 1)},
        {"trailing data", chain + std::string(1, '\0')},
        {"a signed message", std::string(signed_octets.begin(), signed_octets.end())},
        {"with CRLs", HandMadeSignedData("1.2.840.113549.1.7.2", true)},
        {"another content type", HandMadeSignedData("1.2.840.113549.1.7.1", false)},
        {"no certificates", HandMadeSignedData("1.2.840.113549.1.7.2", false)},
    };
    for (const auto& c : cases) {
        // The vector starts with one certificate so that the check for emptiness proves that a
        // refused input also clears what the caller passed in.
        std::vector<Botan::X509_Certificate> certificates{token.Pki().Certificate(PkiRole::Vehicle)};
        EXPECT_FALSE(wrapper.ExtractPKCS7CertificateChain(c.input, certificates)) << c.name;
        EXPECT_TRUE(certificates.empty()) << c.name;
    }
    // The layer itself throws for all but the empty set, which it hands back.
    Botan::DataSource_Memory with_crls(HandMadeSignedData("1.2.840.113549.1.7.2", true));
    // The wrapper returns false both for CRLs and for an empty set, so the layer below is called
    // directly to tell the two apart.
    EXPECT_THROW(Botan::PKCS7::X509_decode(with_crls), Botan::Decoding_Error);
    Botan::DataSource_Memory empty_set(HandMadeSignedData("1.2.840.113549.1.7.2", false));
    EXPECT_TRUE(Botan::PKCS7::X509_decode(empty_set).empty());
}

}  // namespace
}  // namespace pnc::pnc_common
