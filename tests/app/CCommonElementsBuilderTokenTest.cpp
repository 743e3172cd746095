// The builder as the process composes it, over a fresh SoftHSM2 token: the use
// of the token connection it holds while the elements live.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/CCommonElementsBuilder.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "certificate_handler/CContractsCertificatesHandler.h"
#include "platform/log/CaptureSink.h"
#include "tests/app/KeepingElementsFactory.h"
#include "tests/crypto/FixedAuthenticTime.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using pnc::pnc_common::CCommonElementsBuilder;
using pnc::test::KeepingElementsFactory;
using Handler = pnc::pnc_service::pnc_contr_certif::CContractsCertificatesHandler;
using Bytes = std::vector<std::uint8_t>;

const char* const kVehicleKey = "5_80";
const std::string kNotReady =
    "CCryptoLibraryWrapperBotan_new_NUVA::CheckIfPrivateKeyPresentInStore_ByLabel TEE_CONN_ERROR: Lib not ready to use!";

class CommonElementsBuilderTokenTest : public ::testing::Test {
protected:
    CommonElementsBuilderTokenTest() { token.SeedVehicle(0); }
    ~CommonElementsBuilderTokenTest() override {
        builder.EndAllStuffElements();
        // The process-wide visitor would keep the wrapper, and the module, past this token.
        pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis::CCHProxyActionsVisitor::instance().ResetResources();
    }

    std::shared_ptr<Handler> BuiltHandler() {
        return std::dynamic_pointer_cast<Handler>(
            builder.Element(pnc::pnc_utilities::PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler));
    }
    // Without a use of its own: true only while someone holds the connection.
    bool ConnectionOpen() { return factory->wrapper->CheckIfPrivateKeyPresentInStore_ByLabel(kVehicleKey); }
    static bool SignsChallenge(Handler& handler, const Bytes& challenge, Bytes& signature) {
        signature = challenge;
        return handler.SignChlg_SignTheCertificate(false, signature);
    }
    // Any new connection fails; one held goes on working.
    static void MakeTokenUnreachable() { ::setenv("PNC_TOKEN_LABEL", "unreachable", 1); }
    static void MakeTokenReachable() {
        ::setenv("PNC_TOKEN_LABEL", pnc::provisioning::Provisioner::kTokenLabel.c_str(), 1);
    }

    pnc::provisioning::FreshToken token;
    ara::log::CaptureSink capture;
    std::shared_ptr<pnc::pnc_common::FixedAuthenticTime> time =
        pnc::pnc_common::FixedAuthenticTime::Install(std::make_tuple(2030u, 6u, 15u, 12u, 0u, 0u));
    std::shared_ptr<KeepingElementsFactory> factory = std::make_shared<KeepingElementsFactory>();
    CCommonElementsBuilder builder{factory};
    const Bytes challenge = Bytes(32, 0x5C);
};

TEST_F(CommonElementsBuilderTokenTest, OneConnectionServesEverySignatureUntilTheElementsEnd) {
    ASSERT_TRUE(builder.Init());
    const auto handler = BuiltHandler();
    ASSERT_TRUE(handler);
    // From here on a connection of its own would fail: what signs is the one the builder holds.
    MakeTokenUnreachable();
    Bytes first;
    Bytes second;
    ASSERT_TRUE(SignsChallenge(*handler, challenge, first));
    EXPECT_TRUE(ConnectionOpen()) << "between two signatures";
    ASSERT_TRUE(SignsChallenge(*handler, challenge, second));
    EXPECT_NE(first, second) << "each signature is its own";
    EXPECT_TRUE(pnc::pnc_common::OpensslCli().VerifiesChallenge(token.Pki().Certificate(pnc::provisioning::PkiRole::Vehicle).BER_encode(),
                                                                 challenge, second));
    EXPECT_FALSE(capture.Contains("Build_tee_connection FAILED"));

    builder.EndAllStuffElements();
    EXPECT_FALSE(ConnectionOpen());
    EXPECT_TRUE(capture.Contains(kNotReady));
    EXPECT_FALSE(SignsChallenge(*handler, challenge, first)) << "the held connection was the last one";
    EXPECT_TRUE(capture.Contains("Build_tee_connection FAILED"));
    MakeTokenReachable();
}

TEST_F(CommonElementsBuilderTokenTest, ATokenUnreachableAtTheStartIsNotHeldAndLaterUsesConnectOnTheirOwn) {
    MakeTokenUnreachable();
    builder.Init();
    EXPECT_TRUE(capture.Contains("Build_tee_connection FAILED"));
    EXPECT_FALSE(ConnectionOpen());
    const auto handler = BuiltHandler();
    ASSERT_TRUE(handler);

    MakeTokenReachable();
    // The token appeared: read it again, as a refresh does, and sign.
    handler->BuildAndCheckDataRef();
    handler->RefreshDataRef();
    Bytes signature;
    ASSERT_TRUE(SignsChallenge(*handler, challenge, signature));
    EXPECT_FALSE(ConnectionOpen()) << "that use closed its own connection";

    // Ending the builder must not end a use it does not hold.
    ASSERT_TRUE(factory->wrapper->Connect_tee());
    builder.EndAllStuffElements();
    EXPECT_TRUE(ConnectionOpen());
    factory->wrapper->Disconnect_tee();
    EXPECT_FALSE(ConnectionOpen());
}

}  // namespace
