// The real pnc-app on a fresh token, data folder and configuration folder:
// the zorn manager serves both zorn services and the process stops cleanly.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/common/AppProcess.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/common/ShellCommand.h"
#include "tests/common/TemporaryDataDir.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;

// The port of the line "Zorn server <name> serves on http://127.0.0.1:<port>".
std::string ServedBase(const pnc::test::AppProcess::Strings& lines, const std::string& name) {
    const std::string marker = "Zorn server " + name + " serves on ";
    for (const auto& line : lines) {
        const auto at = line.find(marker);
        if (at != std::string::npos) {
            return line.substr(at + marker.size());
        }
    }
    return "";
}

TEST(ZornManagerProcess, ServesBothZornServicesAndStopsCleanly) {
    pnc::provisioning::FreshToken token;
    pnc::test::TemporaryDataDir data;
    pnc::test::ScratchEtcDir etc;
    for (const auto& file : std::filesystem::directory_iterator(PNC_ETC_SOURCE_DIR)) {
        std::filesystem::copy_file(file.path(), std::filesystem::path(etc.Path()) / file.path().filename());
    }
    // Free ports, so that the test runs beside anything else on this machine.
    etc.Write("pnc_zorn_conf.json", R"({"address":"127.0.0.1","port":0})");
    etc.Write("cdn_conf.json", R"({"address":"127.0.0.1","port":0})");
    ::setenv("PNC_LOG_LEVEL", "info", 1);

    pnc::test::AppProcess app;
    ASSERT_TRUE(app.WaitForLine("[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY."));
    ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
    const std::string base = ServedBase(app.Lines(), "pnc_zorn");
    ASSERT_FALSE(base.empty());
    EXPECT_FALSE(ServedBase(app.Lines(), "cdn").empty());

    const auto root = nlohmann::json::parse(
        pnc::test::RunShellCommand("curl --silent --max-time 10 '" + base + "/'").output, nullptr, false);
    ASSERT_TRUE(root.is_object()) << root.dump();
    ASSERT_EQ(root["services"].size(), 2u) << root.dump();
    EXPECT_EQ(root["services"][0]["name"], "FactoryReset");
    EXPECT_EQ(root["services"][1]["name"], "PlugAndChargeCertificateAdministration");

    app.Signal(SIGTERM);
    const auto status = app.WaitForExit(2s);
    ASSERT_TRUE(status.has_value()) << "no orderly exit within 2 s";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(app.WaitForLine(" STOPPED SUCCESSFULLY!"));
    for (const auto& line : app.Lines()) {
        EXPECT_EQ(line.find("Sanitizer"), std::string::npos) << line;
    }
    ::unsetenv("PNC_LOG_LEVEL");
}

}  // namespace
