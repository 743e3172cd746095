// The diagnostics in the real pnc-app, with pnc-someip as the diagnostic event manager.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "tests/common/AppProcess.h"
#include "tests/common/ShellCommand.h"
#include "tests/common/TemporaryDataDir.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::test::AppProcess;

std::string Tool(const std::string& arguments) { return std::string(PNC_SOMEIP_TOOL) + " " + arguments; }

TEST(DiagnosticsProcess, OffersTheMonitorsAndGoesAfterTheStop) {
    pnc::provisioning::FreshToken token;
    pnc::test::TemporaryDataDir data;
    ::setenv("PNC_ETC_DIR", PNC_ETC_SOURCE_DIR, 1);
    ::setenv("PNC_LOG_LEVEL", "info", 1);
    AppProcess app;
    ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
    EXPECT_TRUE(app.WaitForLine("[DIAG]DiagInterfaceImpl::initialize end", 1, 0s));
    EXPECT_FALSE(app.WaitForLine("component type 6 not part of this build", 1, 0s));

    const auto init = pnc::test::RunShellCommand(Tool("init-monitor 8495360 1"));
    EXPECT_EQ(init.exit_code, 0);
    EXPECT_EQ(init.output, "InitMonitor done\n");
    // No status has come yet, so nothing is reported.
    const auto watch = pnc::test::RunShellCommand(Tool("--timeout-ms 500 watch-monitor 8495360 --count 1"));
    EXPECT_EQ(watch.exit_code, 2);

    app.Signal(SIGTERM);
    const auto status = app.WaitForExit(2s);
    ASSERT_TRUE(status.has_value()) << "no orderly exit within 2 s";
    EXPECT_EQ(*status, 0);
    ASSERT_TRUE(app.WaitForLine("~ DiagInterfaceImpl", 1, 1s));
    std::size_t stopped = 0;
    std::size_t released = 0;
    const auto lines = app.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        stopped = lines[i].find(" STOPPED SUCCESSFULLY!") != std::string::npos ? i : stopped;
        released = lines[i].find("~ DiagInterfaceImpl") != std::string::npos ? i : released;
    }
    EXPECT_LT(stopped, released);
}

}  // namespace
