// The real pnc-app on the product's SOME/IP deployment, with pnc-someip
// playing the Immobilizer and the charging-communication adapter beside it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "tests/common/AppProcess.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using pnc::someip_tool_test::Tool_process;

TEST(PncAppServiceClients, TheProcessTakesTheVinAndFindsTheAdapter) {
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    pnc::test::AppProcess app;
    ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result"));

    Tool_process immobilizer({"serve", "Immobilizer", "--value", "info", "vehicleIdentificationNumber=WVWZZZ1JZ3W386752"});
    Tool_process adapter({"serve", "PlugAndChargeTrelAdapter"});
    // The text's leading line break comes out escaped, on the line of the text.
    EXPECT_TRUE(app.WaitForLine(
        " E info \\nCServiceImmobilizerClient Received: info.vehicleIdentificationNumber value: WVWZZZ1JZ3W386752"));
    EXPECT_TRUE(app.WaitForLine("CField_signChallenges_k::SetProxyObserver m_proxyObserver is VALID."));

    EXPECT_EQ(app.StopOnSignal(SIGTERM, std::chrono::seconds(10)), 0) << app.StopLines();
}

}  // namespace
