#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <forward_list>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "crypto/TokenConnectionFailure.h"
#include "platform/log/CaptureSink.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::pnc_common {
namespace {

using provisioning::FreshToken;

class TokenConnectionTest : public ::testing::Test {
protected:
    FreshToken token;
    ara::log::CaptureSink capture;
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;

    // A cheap operation that needs the connection.
    bool TrustAnchorKeyVisible() { return wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("1_10"); }
};

TEST_F(TokenConnectionTest, UsesAreCountedAndTheLastDisconnectCloses) {
    ASSERT_TRUE(wrapper.Connect_tee());
    ASSERT_TRUE(wrapper.Connect_tee());
    wrapper.Disconnect_tee();
    EXPECT_TRUE(TrustAnchorKeyVisible()) << "one use is still outstanding";
    wrapper.Disconnect_tee();
    EXPECT_FALSE(TrustAnchorKeyVisible());
    EXPECT_TRUE(capture.Contains(
        "CCryptoLibraryWrapperBotan_new_NUVA::CheckIfPrivateKeyPresentInStore_ByLabel TEE_CONN_ERROR: Lib not ready to use!"));
    wrapper.Disconnect_tee();
    ASSERT_TRUE(wrapper.Connect_tee()) << "a disconnect at zero leaves the count usable";
    EXPECT_TRUE(TrustAnchorKeyVisible());
    wrapper.Disconnect_tee();
    EXPECT_FALSE(TrustAnchorKeyVisible()) << "the extra disconnect did not make the count negative";
}

// Every caller disconnects after a refused connect too; that disconnect must
// not end the use of someone who is still connected.
TEST_F(TokenConnectionTest, AConnectRefusedAtTheFullCountLeavesTheCountAsItWas) {
    constexpr int kMostUses = 65535;
    for (int use = 0; use < kMostUses; ++use) {
        ASSERT_TRUE(wrapper.Connect_tee()) << "use " << use;
    }
    capture.Clear();
    EXPECT_FALSE(wrapper.Connect_tee());
    EXPECT_TRUE(capture.Contains("Build_tee_connection FAILED"));
    wrapper.Disconnect_tee();
    for (int use = 1; use < kMostUses; ++use) {
        wrapper.Disconnect_tee();
    }
    EXPECT_TRUE(TrustAnchorKeyVisible()) << "one use is still outstanding";
    wrapper.Disconnect_tee();
    EXPECT_FALSE(TrustAnchorKeyVisible());
}

// Each failure a setting mends is one error line naming the setting, however
// often the connection is asked for.
TEST_F(TokenConnectionTest, ASettingThatFailsTheConnectionIsOneErrorLineAndEveryOperationFailsCleanly) {
    struct Case {
        const char* name;
        std::function<void(const FreshToken&)> break_it;
        std::string reason;
        std::string setting;
        std::string pin_source{};  // what the line says after the setting
    };
    const std::string pin_settings = "PNC_TOKEN_PIN_FILE/PNC_TOKEN_PIN";
    const std::string refused_pin =
        "C_Login failed with return value 0x000000A0 (the token refused the user PIN; no further login until the "
        "process restarts)";
    const std::string wrong_pin_file = token.Directory() + "/wrong-pin";
    {
        std::ofstream(wrong_pin_file) << "00000000\n";
        ::chmod(wrong_pin_file.c_str(), 0600);
    }
    const Case cases[] = {
        {"no token with the configured label", [](const FreshToken&) { ::setenv("PNC_TOKEN_LABEL", "absent", 1); },
         "no initialised token labelled \"absent\" in PKCS#11 module ", "PNC_TOKEN_LABEL"},
        {"no PIN configured", [](const FreshToken&) { ::unsetenv("PNC_TOKEN_PIN_FILE"); },
         "no token PIN: set PNC_TOKEN_PIN_FILE or PNC_TOKEN_PIN", pin_settings},
        {"PIN file readable by others", [](const FreshToken& own) { ::chmod(own.PinFile().c_str(), 0644); },
         "is accessible to group or others (needs mode 0600)", pin_settings},
        {"wrong PIN",
         [](const FreshToken&) {
             ::unsetenv("PNC_TOKEN_PIN_FILE");
             ::setenv("PNC_TOKEN_PIN", "00000000", 1);
         },
         refused_pin, pin_settings, " (the PIN came from PNC_TOKEN_PIN)"},
        {"wrong PIN in its file",
         [&wrong_pin_file](const FreshToken&) { ::setenv("PNC_TOKEN_PIN_FILE", wrong_pin_file.c_str(), 1); },
         refused_pin, pin_settings, " (the PIN came from the file " + wrong_pin_file + ")"},
        {"SoftHSM2 configuration that is missing",
         [](const FreshToken& own) { ::setenv("SOFTHSM2_CONF", (own.Directory() + "/absent.conf").c_str(), 1); },
         "/absent.conf)",
         "SOFTHSM2_CONF"},
        {"module that does not load",
         [](const FreshToken&) { ::setenv("PNC_PKCS11_MODULE", "/nonexistent/libmodule.so", 1); },
         "PKCS#11 module /nonexistent/libmodule.so cannot be loaded: /nonexistent/libmodule.so: cannot open shared "
         "object file: No such file or directory",
         "PNC_PKCS11_MODULE"},
    };
    for (const auto& c : cases) {
        FreshToken own;  // every case breaks a token of its own
        CCryptoLibraryWrapperBotan_new_NUVA failing;
        c.break_it(own);
        capture.Clear();
        EXPECT_FALSE(failing.Connect_tee()) << c.name;
        failing.Disconnect_tee();
        EXPECT_FALSE(failing.Connect_tee()) << c.name;
        EXPECT_EQ(capture.Count("Build_tee_connection FAILED"), 2u) << c.name;
        std::vector<std::string> errors;
        for (const auto& line : capture.Lines()) {
            if (line.level == ara::log::LogLevel::kError) {
                errors.push_back(line.text);
            }
        }
        ASSERT_EQ(errors.size(), 1u) << c.name;
        const std::string& error = errors.front();
        EXPECT_EQ(error.rfind("Build_tee_connection: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        const std::string check = "; check " + c.setting + c.pin_source;
        EXPECT_EQ(error.substr(error.size() - std::min(error.size(), check.size())), check) << error;
        EXPECT_FALSE(failing.CheckIfCertificatePresentInStore_ByLabel("1_11")) << c.name;
        std::forward_list<std::string> certificates{"stale"}, private_keys, public_keys;
        EXPECT_FALSE(failing.GetLablesForAllInstalledObjects(certificates, private_keys, public_keys)) << c.name;
        EXPECT_TRUE(certificates.empty()) << c.name;
        EXPECT_FALSE(failing.RemoveAllInstalledObjectsExceptORTA()) << c.name;
        EXPECT_FALSE(failing.RemoveCrtX509FromStore("5_21")) << c.name;
        EXPECT_TRUE(capture.Contains(
            "CCryptoLibraryWrapperBotan_new_NUVA::CheckIfCertificatePresentInStore_ByLabel TEE_CONN_ERROR: Lib not ready to use!"))
            << c.name;
        failing.Disconnect_tee();
        ::unsetenv("PNC_TOKEN_PIN");
        ::unsetenv("PNC_PKCS11_MODULE");
    }
}

// Without SOFTHSM2_CONF, SoftHSM2 reads its own configuration and looks in the
// machine's token folder: a token it does not find there is a matter of
// SOFTHSM2_CONF, and the line says where it looked. (Told from the failure
// alone: a test loads no module on the machine's shared token folder.)
TEST(TokenConnectionFailureTest, ATokenNotFoundNamesWhereSoftHsmLookedAndWhichSettingToChange) {
    const std::string softhsm = "/usr/lib/softhsm/libsofthsm2.so";
    const std::string own = "SoftHSM2's own /etc/softhsm/softhsm2.conf (SOFTHSM2_CONF is not set)";
    const std::string named = "/etc/pnc/softhsm2.conf";
    using Step = TokenConnectionFailure::Step;
    struct Case {
        const char* name;
        Step step;
        std::string module;
        const char* configuration;  // nullptr: SOFTHSM2_CONF not set
        std::string setting;
        std::string where;  // in the reason; empty: nothing said of SoftHSM2's configuration
    };
    const Case cases[] = {
        {"no token, SOFTHSM2_CONF not set", Step::Token, softhsm, nullptr, "SOFTHSM2_CONF", own},
        {"no token with the label", Step::Token, softhsm, named.c_str(), "PNC_TOKEN_LABEL",
         "SoftHSM2 finds no token folder in " + named},
        {"no token, another module", Step::Token, "/usr/lib/opensc-pkcs11.so", nullptr, "PNC_TOKEN_LABEL", ""},
        {"no login", Step::Login, softhsm, nullptr, "PNC_TOKEN_PIN_FILE/PNC_TOKEN_PIN", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.configuration == nullptr) {
            ::unsetenv("SOFTHSM2_CONF");
        } else {
            ::setenv("SOFTHSM2_CONF", c.configuration, 1);
        }
        const TokenConnectionFailure failure(c.step, std::out_of_range("no initialised token"), c.module);
        EXPECT_EQ(failure.Setting(), c.setting);
        if (c.where.empty()) {
            EXPECT_EQ(failure.Reason(), "no initialised token");
        } else {
            EXPECT_NE(failure.Reason().find(c.where), std::string::npos) << failure.Reason();
        }
    }
    ::unsetenv("SOFTHSM2_CONF");
}

// A deployment may hand the PIN over once: the PIN read at the first login
// serves every later one, the token read again and a connection built anew,
// with its file gone. A connection that cannot be built again (SoftHSM2's
// configuration gone for a moment) is built at the next use.
TEST_F(TokenConnectionTest, ThePinReadAtTheFirstLoginServesEveryLaterOneWithItsFileGone) {
    const std::string away = token.PinFile() + ".away";
    ASSERT_TRUE(wrapper.Connect_tee());
    ASSERT_EQ(std::rename(token.PinFile().c_str(), away.c_str()), 0);

    EXPECT_TRUE(wrapper.ReadTokenAgain());
    EXPECT_TRUE(TrustAnchorKeyVisible());
    wrapper.Disconnect_tee();
    EXPECT_TRUE(wrapper.Connect_tee()) << "a connection built anew";
    EXPECT_TRUE(TrustAnchorKeyVisible());

    const std::string configuration = std::getenv("SOFTHSM2_CONF");
    ::setenv("SOFTHSM2_CONF", (token.Directory() + "/absent.conf").c_str(), 1);
    EXPECT_FALSE(wrapper.ReadTokenAgain());
    EXPECT_FALSE(TrustAnchorKeyVisible());
    ::setenv("SOFTHSM2_CONF", configuration.c_str(), 1);
    EXPECT_TRUE(wrapper.Connect_tee()) << "built again at the next use";
    EXPECT_TRUE(TrustAnchorKeyVisible());
    wrapper.Disconnect_tee();
    wrapper.Disconnect_tee();
    EXPECT_EQ(capture.Count("Build_tee_connection FAILED"), 0u);
    ASSERT_EQ(std::rename(away.c_str(), token.PinFile().c_str()), 0);
}

TEST_F(TokenConnectionTest, AConnectAfterAFailedOneBuildsAFreshConnection) {
    ::setenv("PNC_TOKEN_LABEL", "absent", 1);
    EXPECT_FALSE(wrapper.Connect_tee());
    ::setenv("PNC_TOKEN_LABEL", "pnc", 1);
    ASSERT_TRUE(wrapper.Connect_tee()) << "the failed connection must not be reused";
    EXPECT_TRUE(TrustAnchorKeyVisible());
    wrapper.Disconnect_tee();
    EXPECT_FALSE(TrustAnchorKeyVisible()) << "the failed attempt was not counted as a use";
}

// Every login with a refused PIN counts against the token's retry counter, and
// a real token locks when it runs out: once refused, the wrapper logs in no
// more, not even with the right PIN, and fails as without a token.
TEST_F(TokenConnectionTest, AfterTheTokenRefusedThePinNoFurtherLoginIsTried) {
    ::unsetenv("PNC_TOKEN_PIN_FILE");
    ::setenv("PNC_TOKEN_PIN", "00000000", 1);
    CCryptoLibraryWrapperBotan_new_NUVA refused;
    EXPECT_FALSE(refused.Connect_tee());
    refused.Disconnect_tee();
    ::setenv("PNC_TOKEN_PIN", token.Pin().c_str(), 1);
    EXPECT_FALSE(refused.Connect_tee()) << "logged in again";
    EXPECT_FALSE(refused.CheckIfPrivateKeyPresentInStore_ByLabel("1_10"));
    refused.Disconnect_tee();
    EXPECT_EQ(capture.Count("Build_tee_connection FAILED"), 2u);

    // What a restart brings: a wrapper of its own logs in with the PIN it finds.
    ASSERT_TRUE(wrapper.Connect_tee());
    EXPECT_TRUE(TrustAnchorKeyVisible());
    wrapper.Disconnect_tee();
    ::unsetenv("PNC_TOKEN_PIN");
}

TEST_F(TokenConnectionTest, ThePinIsNeverLogged) {
    ASSERT_TRUE(wrapper.Connect_tee());
    wrapper.Disconnect_tee();
    ::setenv("PNC_TOKEN_LABEL", "absent", 1);
    wrapper.Connect_tee();
    wrapper.Disconnect_tee();
    const std::string pin = token.Pin();
    for (const auto& line : capture.Lines()) {
        EXPECT_EQ(line.text.find(pin), std::string::npos) << line.text;
    }
}

TEST_F(TokenConnectionTest, DestroyingTheWrapperWhileConnectedReleasesTheConnection) {
    auto connected = std::make_unique<CCryptoLibraryWrapperBotan_new_NUVA>();
    ASSERT_TRUE(connected->Connect_tee());
    ASSERT_TRUE(connected->Connect_tee());
    connected.reset();
    // The token is usable afresh: a new wrapper logs in again.
    ASSERT_TRUE(wrapper.Connect_tee());
    EXPECT_TRUE(TrustAnchorKeyVisible());
    wrapper.Disconnect_tee();
}

}  // namespace
}  // namespace pnc::pnc_common
