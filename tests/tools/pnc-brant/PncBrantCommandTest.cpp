/*
 * Checks the command that builds and prints signed containers, mostly in process with captured
 * streams and once through the built binary. A container is three encoded parts joined by dots: a
 * JSON header, a payload and a signature over the first two parts as encoded. Each fixture test
 * generates its own PKI and saves it to disk, because the command takes directories and file names
 * as arguments. OpenSSL confirms signatures and chains independently, and show is tested on
 * containers written by the command as well as on ones assembled here by hand.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <botan/base64.h>
#include <botan/hex.h>
#include <botan/pkcs10.h>
#include <botan/pkcs8.h>
#include <botan/pkix_types.h>
#include <botan/system_rng.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/ShellCommand.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-brant/BrantText.h"
#include "tools/pnc-brant/PncBrantCommand.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::brant {
namespace {

using provisioning::PkiRole;
using provisioning::TestPki;
using Bytes = std::vector<std::uint8_t>;

struct Result {
    int status;
    std::string out;
    std::string err;
};

// Uses a fresh command object and fresh streams for each call, so no output of one run can leak
// into the next result.
Result Brant(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = PncBrantCommand().Run(arguments, out, err);
    return {status, out.str(), err.str()};
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
// Plain base64 of the DER encoding, the form in which certificates stand in x5c and in the trust
// anchor lists. The parts of the container themselves use a different alphabet, without plus and
// slash.
std::string Base64(const Botan::X509_Certificate& certificate) {
    return Botan::base64_encode(certificate.BER_encode());
}

// A test PKI on disk in OpenSSL's scratch folder, which goes with the test.
class PncBrantTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist before Save writes into it. A failed ASSERT ends SetUp, and the
        // test body is then skipped.
        ASSERT_EQ(::mkdir(Pki().c_str(), 0700), 0);
        Botan::System_RNG rng;
        m_pki = TestPki::Generate(rng);
        m_pki.Save(Pki());
    }
    std::string Pki() const { return m_openssl.Path("pki"); }
    std::string PkiFile(PkiRole role) const { return Pki() + "/" + provisioning::PkiRoleName(role) + ".der"; }
    // Returns the full path, so a call can stand directly in an argument list.
    std::string Write(const std::string& name, const std::string& content) const {
        m_openssl.Write(name, content);
        return m_openssl.Path(name);
    }

    TestPki m_pki;
    pnc_common::OpensslCli m_openssl;
};

TEST_F(PncBrantTest, ARootCaContainerIsSignedByTheContainerSignerOverItsFirstTwoParts) {
    const Result result =
        Brant({"rootca", "--pki", Pki(), "--cid", "C1", "--ts", "2030-06-01T00:00:00Z", "--v2g",
               PkiFile(PkiRole::V2gRootCa), "--pe", PkiFile(PkiRole::MoRootCa), "--pe", PkiFile(PkiRole::OemRootCa2)});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto parts = SplitParts(result.out);
    // No line break, plus or slash may occur anywhere, so the container stays one line in the
    // URL-safe alphabet.
    EXPECT_EQ(result.out.find_first_of("\n+/"), std::string::npos);

    const auto header = nlohmann::json::parse(DecodePart(parts[0]));
    // Compared as parsed JSON, so the order of the keys does not matter, but the order in x5c
    // does: the signer's certificate first, then the sub CA that issued it. The root is not
    // included.
    EXPECT_EQ(header, nlohmann::json::parse(R"({"alg":"ES256","cid":"C1","ts":"2030-06-01T00:00:00Z","x5c":[")" +
                                            Base64(m_pki.Certificate(PkiRole::ContainerSigner)) + R"(",")" +
                                            Base64(m_pki.Certificate(PkiRole::OemSubCa1)) + R"("]})"));
    const auto payload = nlohmann::json::parse(DecodePart(parts[1]));
    EXPECT_EQ(payload["V2gTrustAnchors"], nlohmann::json::array({Base64(m_pki.Certificate(PkiRole::V2gRootCa))}));
    // The anchors appear in the order in which the --pe options were given.
    EXPECT_EQ(payload["PeTrustAnchors"], nlohmann::json::array({Base64(m_pki.Certificate(PkiRole::MoRootCa)),
                                                                Base64(m_pki.Certificate(PkiRole::OemRootCa2))}));

    const Bytes signer = m_pki.Certificate(PkiRole::ContainerSigner).BER_encode();
    const Bytes signature = AsBytes(DecodePart(parts[2]));
    // For P-256, r and s take 32 bytes each, stored at fixed width and not as a DER structure.
    EXPECT_EQ(signature.size(), 64u) << "r || s";
    // The signature covers the encoded text with its dot, not the decoded JSON, so decoding and
    // re-encoding the header differently would break it.
    EXPECT_TRUE(m_openssl.VerifiesMessage(signer, AsBytes(parts[0] + "." + parts[1]), signature));
    // One extra character must make the check fail; otherwise a verifier that accepts everything
    // would pass the line above.
    EXPECT_FALSE(m_openssl.VerifiesMessage(signer, AsBytes(parts[0] + "." + parts[1] + "x"), signature));

    // The chain in x5c reaches OEM root 1 (trust anchor 1_12) for OpenSSL too.
    m_openssl.Write("root.pem", m_pki.Certificate(PkiRole::OemRootCa).PEM_encode());
    m_openssl.Write("sub.pem", m_pki.Certificate(PkiRole::OemSubCa1).PEM_encode());
    m_openssl.Write("signer.pem", m_pki.Certificate(PkiRole::ContainerSigner).PEM_encode());
    // The sub CA is passed as untrusted: OpenSSL may use it to build the path, but trust has to
    // come from the root.
    const auto verified = m_openssl.Run("verify -CAfile root.pem -untrusted sub.pem signer.pem");
    EXPECT_EQ(verified.exit_code, 0) << verified.output;
}

TEST_F(PncBrantTest, WithoutIdAndTimeTheContainerGetsAUuidAndTheUtcTime) {
    const Result result = Brant({"rootca", "--pki", Pki(), "--alg", "es256"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto header = nlohmann::json::parse(DecodePart(SplitParts(result.out)[0]));
    // The name is carried into the header exactly as given, in lower case here.
    EXPECT_EQ(header["alg"], "es256");
    EXPECT_TRUE(
        std::regex_match(header["cid"].get<std::string>(),
                         std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}", std::regex::icase)))
        << header["cid"];
    EXPECT_TRUE(std::regex_match(header["ts"].get<std::string>(),
                                 std::regex("20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")))
        << header["ts"];
    // Compared as text, so this also fixes the key order and shows that both lists are present,
    // though empty, when no certificate is named.
    EXPECT_EQ(DecodePart(SplitParts(result.out)[1]), R"({"V2gTrustAnchors":[],"PeTrustAnchors":[]})");
}

TEST_F(PncBrantTest, ShowPrintsARootCaContainerAndChecksItsSignature) {
    // The value for --ts is no real time, yet the command accepts it.
    const Result written =
        Brant({"rootca", "--pki", Pki(), "--cid", "C1", "--ts", "T", "--v2g", PkiFile(PkiRole::V2gRootCa)});
    ASSERT_EQ(written.status, 0) << written.err;
    const auto parts = SplitParts(written.out);

    const Result shown = Brant({"show", Write("c.txt", written.out)});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "header: " + DecodePart(parts[0]) + "\npayload: " + DecodePart(parts[1]) + "\nsignature ok\n");

    const std::string otherPayload = R"({"V2gTrustAnchors":[],"PeTrustAnchors":[]})";
    // Keeps the header and the signature and swaps the payload, so the signature no longer matches
    // the signed text.
    const Result tampered = Brant({"show", Write("t.txt", parts[0] + "." + EncodePart(otherPayload) + "." + parts[2])});
    EXPECT_EQ(tampered.status, 1);
    // A bad signature still prints the header and the payload; the last line and the exit status 1
    // tell the difference.
    EXPECT_EQ(tampered.out, "header: " + DecodePart(parts[0]) + "\npayload: " + otherPayload + "\nsignature bad\n");
}

TEST_F(PncBrantTest, ShowPrintsTheSubjectAndKeyOfAVehicleCsrContainer) {
    // The request made by OpenSSL for the vehicle key; the container signed with the ECU key, whose
    // certificate comes first in x5c.
    m_openssl.Write("vehicle.pem", Botan::PKCS8::PEM_encode(m_pki.Key(PkiRole::Vehicle)));
    // OpenSSL makes the request, so the reader is tested on one that neither the tool nor Botan
    // produced.
    const auto made = m_openssl.Run(
        "req -new -key vehicle.pem -subj /CN=WPNC0000000000001/C=DE -outform DER "
        "-out request.der");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const Bytes request = m_openssl.Read("request.der");
    const std::string header = R"({"alg":"ES256","ecuid":"E1","x5c":[")" + Base64(m_pki.Certificate(PkiRole::EcuBase)) +
                               R"(",")" + Base64(m_pki.Certificate(PkiRole::OemSubCa2)) + R"(",")" +
                               Base64(m_pki.Certificate(PkiRole::OemSubCa1)) + R"("]})";
    // The payload is raw DER, not text; the string merely carries the bytes, which may include
    // zeros.
    const std::string signingInput = SigningInput(header, std::string(request.begin(), request.end()));
    const std::string container = Assemble(signingInput, Sign(signingInput, m_pki.Key(PkiRole::EcuBase)));

    const Result shown = Brant({"show", Write("csr.txt", container)});
    EXPECT_EQ(shown.status, 0) << shown.err;
    // The uncompressed point is 65 bytes, a marker byte and two 32-byte coordinates, so 130 hex
    // digits; false selects lower case.
    const std::string point =
        Botan::hex_encode(m_pki.Key(PkiRole::Vehicle).public_point().encode(Botan::PointGFp::UNCOMPRESSED), false);
    EXPECT_EQ(shown.out, "header: " + header +
                             "\nrequest subject: " + Botan::PKCS10_Request(request).subject_dn().to_string() +
                             "\nrequest key: ECDSA secp256r1 " + point + "\nsignature ok\n");
    // The expected subject above is itself rendered by Botan, so this checks independently that
    // the name given to OpenSSL is printed.
    EXPECT_NE(shown.out.find("WPNC0000000000001"), std::string::npos);

    // Signed with the vehicle key while x5c still starts with the ECU certificate: show checks
    // against the first certificate and must fail.
    const std::string otherSigner = Assemble(signingInput, Sign(signingInput, m_pki.Key(PkiRole::Vehicle)));
    EXPECT_EQ(Brant({"show", Write("other.txt", otherSigner)}).status, 1);
}

// A usage error (one line saying where the usage is follows the message) exits 2, any other error 1.
TEST_F(PncBrantTest, BadInputGetsAClearMessageAndItsExitStatus) {
    const std::string hint = "Try 'pnc-brant --help' for the usage.\n";
    const std::string signature = EncodePart("sig");
    // The rows for show with a readable file go one stage deeper each time: number of parts,
    // alphabet, JSON header, x5c present, certificate readable, kind of payload. Each row passes
    // the stages before its own, so reordering those checks in the command would change which
    // message appears. The filler signature is never reached.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, "pnc-brant: no command given\n" + hint},
        {{"sign"}, "pnc-brant: unknown command \"sign\"\n" + hint},
        {{"rootca"}, "pnc-brant: rootca needs --pki DIR\n" + hint},
        {{"rootca", "--pki"}, "pnc-brant: \"--pki\" needs a value\n" + hint},
        {{"rootca", "--pki", Pki(), "--seed", "x"}, "pnc-brant: unexpected argument \"--seed\"\n" + hint},
        {{"rootca", "--pki", Pki(), "--v2g", Pki() + "/absent.der"}, "pnc-brant: cannot read " + Pki() + "/absent.der"},
        {{"rootca", "--pki", Pki(), "--pe", Pki() + "/mo-root-ca.key.pem"},
         "pnc-brant: " + Pki() + "/mo-root-ca.key.pem is not a DER certificate"},
        {{"rootca", "--pki", m_openssl.Path("")}, "pnc-brant: cannot read the test PKI role"},
        {{"show"}, "pnc-brant: show needs exactly one FILE\n" + hint},
        {{"show", Pki() + "/absent.txt"}, "pnc-brant: cannot read " + Pki() + "/absent.txt"},
        {{"show", Write("two.txt", "a.b")},
         "pnc-brant: a container has three parts separated by \".\", this text has 2"},
        {{"show", Write("plus.txt", "a+b." + signature + "." + signature)}, "pnc-brant: a part holds \"+\" or \"/\""},
        {{"show", Write("nojson.txt", EncodePart("alg") + "." + signature + "." + signature)},
         "pnc-brant: the header is not a JSON object"},
        {{"show", Write("nox5c.txt", EncodePart(R"({"alg":"ES256"})") + "." + signature + "." + signature)},
         "pnc-brant: the header holds no \"x5c\" certificate"},
        {{"show", Write("badx5c.txt", EncodePart(R"({"x5c":["AQID"]})") + "." + signature + "." + signature)},
         "pnc-brant: the first \"x5c\" certificate cannot be read"},
        {{"show",
          Write("payload.txt", EncodePart(R"({"x5c":[")" + Base64(m_pki.Certificate(PkiRole::EcuBase)) + R"("]})") +
                                   "." + signature + "." + signature)},
         "pnc-brant: the payload is neither JSON nor a certificate signing request"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.message);
        const Result result = Brant(item.arguments);
        // The hint within the expected message marks the row as a usage error, so the table needs
        // no separate column for the exit status.
        const bool usage = item.message.find(hint) != std::string::npos;
        EXPECT_EQ(result.status, usage ? 2 : 1);
        // Nothing may reach standard output on failure, so a caller that redirects it never gets
        // part of a container.
        EXPECT_EQ(result.out, "");
        if (usage) {
            EXPECT_EQ(result.err, item.message);
        } else {
            // A match at position 0 means that the message is a prefix; details may follow it,
            // which is why other errors are not compared in full.
            EXPECT_EQ(result.err.rfind(item.message, 0), 0u) << result.err;
        }
    }
}

TEST_F(PncBrantTest, TheToolWritesExactlyTheContainerToStandardOutput) {
    const std::string tool = std::string(PNC_BINARY_DIR) + "/tools/pnc-brant/pnc-brant";
    const auto written = test::RunShellCommand(tool + " rootca --pki '" + Pki() + "' --cid C1");
    ASSERT_EQ(written.exit_code, 0) << written.output;
    EXPECT_EQ(SplitParts(written.output).size(), 3u);
    // The container ends without a line break, so redirected output is the container and nothing
    // else.
    EXPECT_NE(written.output.back(), '\n');
    const auto shown = test::RunShellCommand(tool + " show '" + Write("c.txt", written.output) + "'");
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_NE(shown.output.find("\"cid\":\"C1\""), std::string::npos) << shown.output;
    // Shows that the status for a usage error also leaves the real process; standard error is
    // discarded to keep the test output quiet.
    EXPECT_EQ(test::RunShellCommand(tool + " show 2>/dev/null").exit_code, 2);
}

}  // namespace
}  // namespace pnc::brant
