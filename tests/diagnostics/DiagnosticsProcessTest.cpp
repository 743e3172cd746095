// The diagnostics in the real pnc-app, with pnc-someip as the diagnostic event
// manager and as the diagnostic tester.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/per/KeyValueStorage.h"
#include "platform/per/KvsType.h"
#include "tests/common/AppProcess.h"
#include "tests/common/ShellCommand.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::test::AppProcess;

std::string Tool(const std::string& arguments) { return std::string(PNC_SOMEIP_TOOL) + " " + arguments; }

// What the process wrote, for a failure message.
std::string Output(const AppProcess& app) {
    std::string text;
    for (const auto& line : app.Lines()) {
        text += line + "\n";
    }
    return text;
}

TEST(DiagnosticsProcess, OffersTheMonitorsAndGoesAfterTheStop) {
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    AppProcess app;
    ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result: true")) << Output(app);
    // The start-up result has been seen by now, so these two checks look at the output already
    // there and wait no longer.
    EXPECT_TRUE(app.WaitForLine("[DIAG]DiagInterfaceImpl::initialize end", 1, 0s));
    EXPECT_FALSE(app.WaitForLine("component type 6 not part of this build", 1, 0s));

    const auto init = pnc::test::RunShellCommand(Tool("init-monitor 8495360 1"));
    EXPECT_EQ(init.exit_code, 0);
    EXPECT_EQ(init.output, "InitMonitor done\n");
    // No status has come yet, so nothing is reported.
    const auto watch = pnc::test::RunShellCommand(Tool("--timeout-ms 500 watch-monitor 8495360 --count 1"));
    EXPECT_EQ(watch.exit_code, 3);

    const auto status = app.StopOnSignal(SIGTERM, 2s);
    ASSERT_TRUE(status.has_value()) << "no orderly exit within 2 s\n" << app.StopLines();
    EXPECT_EQ(*status, 0);
    // Waiting for this line first makes sure that the copy of the output taken below contains it.
    ASSERT_TRUE(app.WaitForLine("~ DiagInterfaceImpl"));
    std::size_t stopped = 0;
    std::size_t released = 0;
    const auto lines = app.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each index keeps the last line that matches. With stop messages at 40 and 42 and the
        // destructor at 45, the check compares 42 with 45, so the component must outlive the final
        // stop message.
        stopped = lines[i].find(" STOPPED SUCCESSFULLY!") != std::string::npos ? i : stopped;
        released = lines[i].find("~ DiagInterfaceImpl") != std::string::npos ? i : released;
    }
    EXPECT_LT(stopped, released);
}

TEST(DiagnosticsProcess, TheTesterReadsTheStoredCountersAndNoFailureFlags) {
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    {
        // The store is filled and closed in its own scope before the process starts, so the
        // process finds the values when it loads its counters.
        ara::per::KeyValueStorage store("Key_Value_Port");
        store.SetValue("ErrC27", ara::per::KvsType(std::uint16_t{300}));
        // Both values need more than one byte, so a wrong width or byte order would show: cut to a
        // byte, 258 would read as 2 and 300 as 44; with its bytes swapped, 258 would read as 513.
        store.SetValue("ErrC35", ara::per::KvsType(std::uint16_t{258}));
    }
    AppProcess app;
    ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result: true")) << Output(app);

    // ErrC35 comes out as the first of the four counters of 15f1, and the three that were not
    // stored read 0. The flags stay 0 beside non-zero counters, so a stored count alone does not
    // raise a flag.
    const std::map<std::string, std::string> reads{
        {"0802", "Read counter0=300"},
        {"15f1", "Read counter0=258,counter1=0,counter2=0,counter3=0"},
        {"0807", "Read flag0=0"},
        {"0808", "Read flag0=0,flag1=0,flag2=0,flag3=0,flag4=0,flag5=0"},
        {"0809", "Read flag0=0,flag1=0,flag2=0,flag3=0,flag4=0"},
        {"080a", "Read flag0=0,flag1=0,flag2=0,flag3=0,flag4=0,flag5=0"},
        {"080b", "Read flag0=0,flag1=0,flag2=0,flag3=0,flag4=0,flag5=0,flag6=0,flag7=0,flag8=0"},
        {"080c", "Read flag0=0,flag1=0,flag2=0,flag3=0,flag4=0,flag5=0,flag6=0"},
        {"080d", "Read flag0=0"},
        {"15f0", "Read flag0=0,flag1=0,flag2=0,flag3=0"},
    };
    for (const auto& [did, line] : reads) {
        const auto read = pnc::test::RunShellCommand(Tool("read-did " + did));
        EXPECT_EQ(read.exit_code, 0) << did;
        EXPECT_EQ(read.output, line + "\n") << did;
    }
    // The reads above cover ten DIDs; this list has all sixteen, since each needs its own socket.
    for (const char* did : {"0801", "0802", "0803", "0804", "0805", "0806", "0807", "0808", "0809", "080a", "080b",
                            "080c", "080d", "080e", "15f0", "15f1"}) {
        struct stat status {};
        const std::string socket = folders.RuntimeDir() + "/did-" + did + ".sock";
        // This check is fatal because the ones below use `status`, which holds nothing useful
        // after a failed stat.
        ASSERT_EQ(::stat(socket.c_str(), &status), 0) << socket;
        EXPECT_TRUE(S_ISSOCK(status.st_mode)) << socket;
        // The mask drops the file type bits that st_mode also carries, leaving the permissions:
        // read and write for the owner and nothing for others.
        EXPECT_EQ(status.st_mode & 0777, 0600u) << socket;
    }
    // Comparing with an optional that holds 0 covers both failures at once: no exit within 2 s,
    // which gives an empty optional, and a non-zero exit status.
    EXPECT_EQ(app.StopOnSignal(SIGTERM, 2s), std::optional<int>(0)) << app.StopLines();
}

}  // namespace
