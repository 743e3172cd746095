// A token folder given a vehicle key by `pnc-provision DIR --vehicle-key
// KEY.pem`, run by the real pnc-app with pnc-someip as AuthenticTime, the
// adapter and the charging side: the vehicle serves a certificate for the
// file's key, and its type-0 challenge signature verifies against it.
#include <gtest/gtest.h>

#include <signal.h>

#include <botan/hex.h>
#include <botan/system_rng.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/ShellCommand.h"
#include "tests/crypto/OpensslCli.h"
#include "tests/tools/pnc-provision/ProvisionCommand.h"
#include "tests/tools/pnc-someip/SignedChallenge.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::someip_tool_test::Tool_process;
using pnc::test::kProvisionTool;
using Bytes = std::vector<std::uint8_t>;

// The key must be in the token before the app starts, and both services the app uses are offered
// before it too. The checks then go from the served certificate to a signature made on request.
TEST(VehicleKeyProcess, TheVehicleServesACertificateOfTheGivenKeyAndItsChallengeSignatureVerifies) {
    // Locals are destroyed in reverse order, so the token and the folders outlive the processes
    // started below.
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    const pnc::pnc_common::OpensslCli openssl;
    ASSERT_EQ(openssl.Run("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out key.pem").exit_code, 0);
    const std::string& folder = token.ProvisioningDirectory();
    const auto provisioned =
        pnc::test::RunCommand(kProvisionTool + " '" + folder + "' --vehicle-key '" + openssl.Path("key.pem") + "'");
    ASSERT_EQ(provisioned.exit_code, 0) << provisioned.output;

    // The time served is the same at each run, noon on 1 June 2030, whatever the machine's clock
    // says.
    Tool_process authenticTime(
        {"serve", "AuthenticTime", "--value", "times", "m0=1,year=2030,month=6,day=1,hour=12,minute=0,second=0,m9=4"});
    // The signature form chosen here must fit the DER check at the end of the test.
    Tool_process adapter({"serve", "PlugAndChargeTrelAdapter", "--signature", "der"});
    ASSERT_TRUE(authenticTime.WaitForLine("offered AuthenticTime 1"));
    ASSERT_TRUE(adapter.WaitForLine("offered PlugAndChargeTrelAdapter 1"));
    pnc::test::AppProcess app;
    ASSERT_TRUE(app.WaitForLine("CPnCAuthenticationService - Start Offering Service - OFFERING SUCCESSFULLY"));

    // Served once authentic time reached the store's validity check.
    std::string served;
    EXPECT_TRUE(pnc::test::Eventually(
        [&] {
            std::vector<std::string> lines;
            Tool_process::Run({"get", "PlugAndChargeAuth", "vehicleCertificates"}, lines);
            // The empty check comes first because front() needs a line. No reply and an error
            // reply both give an empty string, which makes Eventually ask again.
            served = lines.empty() || Tool_process::Member(lines.front(), "errorCode") != "0"
                         ? std::string()
                         : Tool_process::Member(lines.front(), "certificate");
            return !served.empty();
        },
        60s));
    const Bytes certificate = Botan::hex_decode(served);
    openssl.Write("served.der", certificate);
    // Both commands print the public key as PEM, so the texts can be compared directly.
    const auto key = openssl.Run("pkey -in key.pem -pubout");
    const auto certified = openssl.Run("x509 -inform DER -in served.der -pubkey -noout");
    EXPECT_EQ(certified.output, key.output) << "the served certificate holds the file's key";

    // Random bytes at each run mean that a signature kept from an earlier challenge would not
    // verify.
    Bytes challenge(32);
    Botan::System_RNG().randomize(challenge.data(), challenge.size());
    const Bytes signature = pnc::someip_tool_test::SignedChallenge(adapter, 0, challenge);
    ASSERT_FALSE(signature.empty());
    // Verifying against the served certificate, not key.pem, shows that the key which signs is the
    // one the vehicle certifies.
    EXPECT_TRUE(openssl.VerifiesChallengeDer(certificate, challenge, signature));
    // The app must end by itself with status 0 within five seconds of SIGTERM.
    EXPECT_EQ(app.StopOnSignal(SIGTERM, 5s), 0) << app.StopLines();
}

}  // namespace
