// The real pnc-app on a fresh token, data folder and configuration folder:
// the zorn manager serves both zorn services and the process stops cleanly.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "tests/common/AppProcess.h"
#include "tests/common/JsonRequest.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;

TEST(ZornManagerProcess, ServesBothZornServicesAndStopsCleanly) {
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;

    pnc::test::AppProcess app;
    ASSERT_TRUE(app.WaitForLine("[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY."));
    ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
    const std::string base = app.ServedBase("pnc_zorn");
    ASSERT_FALSE(base.empty());
    EXPECT_FALSE(app.ServedBase("cdn").empty());

    const auto root = pnc::test::JsonRequest("GET", base + "/").body;
    ASSERT_TRUE(root.is_object()) << root.dump();
    ASSERT_EQ(root["services"].size(), 2u) << root.dump();
    EXPECT_EQ(root["services"][0]["name"], "FactoryReset");
    EXPECT_EQ(root["services"][1]["name"], "PlugAndChargeCertificateAdministration");

    const auto status = app.StopOnSignal(SIGTERM, 2s);
    ASSERT_TRUE(status.has_value()) << "no orderly exit within 2 s";
    EXPECT_EQ(*status, 0);
    for (const auto& line : app.Lines()) {
        EXPECT_EQ(line.find("Sanitizer"), std::string::npos) << line;
    }
}

}  // namespace
