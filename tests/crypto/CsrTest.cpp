/*
 * Has the wrapper build certificate requests from an option map and a key pair on a new token,
 * then reads them back with both the OpenSSL command line and Botan. The fixture creates the pair
 * 5_81 (private) and 5_91 (public) before each test, and the tests pass these labels to
 * CreateVehicleCSR. OpenSSL shows that the signature fits and how the content prints, Botan gives
 * the exact subject attributes and key octets, and the log capture shows which warnings and
 * failures were reported.
 */
#include <gtest/gtest.h>

#include <botan/pkcs10.h>
#include <botan/x509_key.h>

#include <memory>
#include <string>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/log/CaptureSink.h"
#include "tests/crypto/OpensslCli.h"
#include "tests/crypto/TokenPublicKey.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::pnc_common {
namespace {

using namespace pnc_utilities;
using provisioning::FreshToken;
using Options = CCryptoLibraryWrapperBotan_new_NUVA_Intf::CsrOptions;

// The map the vehicle CSR step fills.
Options HandlerOptions() {
    // The key usage entries count by being present: RequestContentFollowsTheOptions passes empty
    // strings for them and still gets the usage bits.
    return {{E_CSR_OPT_COMMON_NAME, "WPNC0000000000042"},
            {E_CSR_OPT_COUNTRY, "DE"},
            {E_CSR_OPT_ORGANIZATION, "KESTRA"},
            {E_CSR_OPT_KU_DIGITAL_SIGNATURE, "ENUM"},
            {E_CSR_OPT_KU_NON_REPUDIATION, "ENUM"},
            {E_CSR_OPT_KU_KEY_AGREEMENT, "ENUM"},
            {E_CSR_OPT_DOMAIN_COMPONENT, "OEM"}};
}

class CsrTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wrapper.Connect_tee());
        ASSERT_TRUE(wrapper.CreateNewPKeyPair("5_81", "5_91"));
    }
    void TearDown() override { wrapper.Disconnect_tee(); }

    // "openssl req -verify -text" of the request.
    OpensslCli::Result OpensslReadsRequest(const std::vector<std::uint8_t>& request) {
        openssl.Write("request.der", request);
        return openssl.Run("req -inform DER -in request.der -verify -noout -text");
    }

    // Members are destroyed in reverse order, so the wrapper goes before the token it was
    // connected to.
    FreshToken token;
    OpensslCli openssl;
    ara::log::CaptureSink capture;
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
};

TEST_F(CsrTest, TheVehicleRequestVerifiesWithOpenssl) {
    std::vector<std::uint8_t> request;
    ASSERT_TRUE(wrapper.CreateVehicleCSR(HandlerOptions(), "5_81", "5_91", request));
    const auto read = OpensslReadsRequest(request);
    ASSERT_EQ(read.exit_code, 0) << read.output;
    // The exit code tells that the command ran through; this text tells that the request's
    // signature fits the public key inside it.
    EXPECT_NE(read.output.find("verify OK"), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("X509v3 Key Usage: critical"), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("Digital Signature, Non Repudiation, Key Agreement"), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("ASN1 OID: prime256v1"), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("Signature Algorithm: ecdsa-with-SHA256"), std::string::npos) << read.output;
    EXPECT_EQ(read.output.find("challengePassword"), std::string::npos) << read.output;

    const Botan::PKCS10_Request parsed(request);
    const auto& subject = parsed.subject_dn();
    EXPECT_EQ(subject.get_attribute("X520.CommonName"), std::vector<std::string>{"WPNC0000000000042"});
    EXPECT_EQ(subject.get_attribute("X520.Country"), std::vector<std::string>{"DE"});
    EXPECT_EQ(subject.get_attribute("X520.Organization"), std::vector<std::string>{"KESTRA"});
    // This OID is domainComponent, the attribute filled from E_CSR_OPT_DOMAIN_COMPONENT.
    EXPECT_EQ(subject.get_attribute("0.9.2342.19200300.100.1.25"), std::vector<std::string>{"OEM"});
    // Of the seven options four are subject attributes (CN, C, O, DC); the three key usage options
    // must not show up in the name.
    EXPECT_EQ(subject.dn_info().size(), 4u) << "one attribute each, nothing else";
    // The subject key is the token's temporary public key, uncompressed, on the named curve.
    const std::unique_ptr<Botan::Public_Key> subject_key(parsed.subject_public_key());
    EXPECT_EQ(subject_key->public_key_bits(),
              TokenPublicKey(token, "5_91")->public_point().encode(Botan::PointGFp::UNCOMPRESSED));
    // The parameters are the curve's OID alone: tag 06, length 08 and eight octets of content make
    // 10. Explicit curve parameters would be far longer.
    EXPECT_EQ(subject_key->algorithm_identifier().get_parameters().size(), 10u) << "named-curve OID of secp256r1";
}

TEST_F(CsrTest, RequestContentFollowsTheOptions) {
    std::vector<std::uint8_t> request;
    // Key agreement is given first here, yet the text expected below has it last, because OpenSSL
    // lists usages in the order of their bits.
    ASSERT_TRUE(wrapper.CreateVehicleCSR({{E_CSR_OPT_KU_KEY_AGREEMENT, ""}, {E_CSR_OPT_KU_DIGITAL_SIGNATURE, ""}},
                                         "5_81", "5_91", request));
    auto read = OpensslReadsRequest(request);
    ASSERT_EQ(read.exit_code, 0) << read.output;
    EXPECT_NE(read.output.find("Subject: \n"), std::string::npos) << "empty subject\n" << read.output;
    EXPECT_NE(read.output.find("Digital Signature, Key Agreement"), std::string::npos) << read.output;

    ASSERT_TRUE(wrapper.CreateVehicleCSR({{E_CSR_OPT_COMMON_NAME, "VIN"},
                                          {static_cast<ACT_CREATE_VEH_CSR_OPTION_TYPE>(17), "x"},
                                          {static_cast<ACT_CREATE_VEH_CSR_OPTION_TYPE>(200), "x"},
                                          {static_cast<ACT_CREATE_VEH_CSR_OPTION_TYPE>(9), "x"}},
                                         "5_81", "5_91", request));
    read = OpensslReadsRequest(request);
    ASSERT_EQ(read.exit_code, 0) << read.output;
    // Without a key usage option the request must carry no extensions at all, not an empty key
    // usage.
    EXPECT_TRUE(Botan::PKCS10_Request(request).extensions().extensions().empty()) << "no extension requested";
    EXPECT_EQ(read.output.find("X509v3"), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("Subject: CN = VIN\n"), std::string::npos) << read.output;
    EXPECT_EQ(capture.Count("CreateVehicleCSRPart_BuildCSROptionsAttributes Warning: CSR option mot mapped!"), 2u);
}

TEST_F(CsrTest, RequestsThatCannotBeMadeGiveNothing) {
    // Filled beforehand, so that finding it empty proves that the failed call cleared it.
    std::vector<std::uint8_t> request = {1, 2, 3};
    EXPECT_FALSE(wrapper.CreateVehicleCSR({}, "5_81", "5_91", request));
    EXPECT_TRUE(request.empty());
    EXPECT_TRUE(capture.Contains("CreateVehicleCSRPart_BuildCSROptionsAttributes FAILED!"));
    // SetUp creates only 5_81 and 5_91, so 5_90 here and 5_80 below name objects that the token
    // lacks.
    EXPECT_FALSE(wrapper.CreateVehicleCSR(HandlerOptions(), "5_81", "5_90", request)) << "no public key object";
    EXPECT_TRUE(request.empty());
    EXPECT_FALSE(wrapper.CreateVehicleCSR(HandlerOptions(), "5_80", "5_91", request)) << "no private key object";
    // The capture is not cleared between the calls, so these two lines may stem from any of the
    // failed requests above.
    EXPECT_TRUE(capture.ContainsFragment("CreateVehicleCSR EXCEPTION = "));
    EXPECT_TRUE(capture.Contains("CreateVehicleCSR FAILED!"));
}

}  // namespace
}  // namespace pnc::pnc_common
