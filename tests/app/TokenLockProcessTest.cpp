// One token, one process: the real pnc-app holds its SoftHSM2 token folder
// for its whole life, so that a second pnc-app on the same token (from a
// copied data folder whose softhsm2.conf names the original's token folder)
// does not start and pnc-provision changes nothing in it; `pnc-provision
// --list` still reads it and mends nothing.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/common/AppProcess.h"
#include "tests/common/FolderSnapshot.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/common/ShellCommand.h"
#include "tests/common/TemporaryDataDir.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::test::AppFolders;
using pnc::test::AppProcess;

const std::string kStarted = "PnC Main - Main Components Manager Init and Run result: true";
const std::string kProvision = std::string(PNC_BINARY_DIR) + "/tools/pnc-provision/pnc-provision";
constexpr auto kStopWithin = 2s;

// Every file under the token folder with its bytes, but the token's own
// record, which SoftHSM2 rewrites at each login of the running process.
pnc::test::FolderSnapshot TokenFiles(const std::string& tokens) {
    return pnc::test::FolderSnapshot(tokens, pnc::test::FolderSnapshot::Identity::kBytes, "token.object");
}

// The one token folder (<tokens>/<uuid>) of a fresh token.
std::string TokenFolder(const std::string& tokens) {
    std::string folder;
    for (const auto& entry : std::filesystem::directory_iterator(tokens)) {
        if (entry.is_directory()) {
            folder = entry.path().string();
        }
    }
    return folder;
}

pnc::test::ShellResult Provision(const std::string& arguments) {
    return pnc::test::RunShellCommand(kProvision + " " + arguments + " 2>&1");
}

class TokenLockProcess : public ::testing::Test {
protected:
    void SetUp() override {
        token.SeedVehicle(0);
        token.SeedContract(3);
        tokens = token.ProvisioningDirectory() + "/tokens";
        ASSERT_TRUE(app.emplace().WaitForLine(kStarted));
    }
    void TearDown() override {
        if (app) {
            EXPECT_EQ(app->StopOnSignal(SIGTERM, kStopWithin), std::optional<int>(0)) << app->StopLines();
        }
    }

    pnc::provisioning::FreshToken token;
    AppFolders folders;
    std::string tokens;
    std::optional<AppProcess> app;
};

// `cp -a var var-copy; PNC_DATA_DIR=var-copy pnc-app`: the copy's softhsm2.conf
// names the original's token folder, and its data folder lock is its own.
TEST_F(TokenLockProcess, ACopiedDataFolderDoesNotStartOnTheOriginalsToken) {
    const auto before = TokenFiles(tokens);
    pnc::test::TemporaryDataDir copy;
    const auto copiedToken = copy.Path() / "token";
    const auto copied = pnc::test::RunShellCommand("cp -a '" + folders.data.Path().string() + "/.' '" +
                                                   copy.Path().string() + "' && cp -a '" +
                                                   token.ProvisioningDirectory() + "' '" + copiedToken.string() + "' 2>&1");
    ASSERT_EQ(copied.exit_code, 0) << copied.output;
    ::setenv("PNC_RUNTIME_DIR", (copy.Path() / "run").c_str(), 1);
    ::setenv("SOFTHSM2_CONF", (copiedToken / "softhsm2.conf").c_str(), 1);
    ::setenv("PNC_TOKEN_PIN_FILE", (copiedToken / "pin").c_str(), 1);

    AppProcess second;
    EXPECT_EQ(second.WaitForExit(AppProcess::kStartBound), std::optional<int>(1));
    second.WaitForClosedOutput();
    const std::string refused = " MAIN error PnC Main: the token folder " + tokens + " is in use by process " +
                                std::to_string(app->Pid()) + ": another process runs on this token; not starting";
    EXPECT_EQ(second.Count(refused), 1u) << "the line naming the folder and the holder";
    EXPECT_EQ(second.Count(" error "), 1u) << "one error line";
    EXPECT_EQ(second.Count("STARTED"), 0u);
    EXPECT_EQ(second.Count("serves on"), 0u);

    ::setenv("PNC_RUNTIME_DIR", folders.RuntimeDir().c_str(), 1);
    ::setenv("SOFTHSM2_CONF", token.ConfigFile().c_str(), 1);
    ::setenv("PNC_TOKEN_PIN_FILE", token.PinFile().c_str(), 1);
    EXPECT_EQ(before.ChangedIn(TokenFiles(tokens)), "") << "the original's credentials are untouched";
    EXPECT_EQ(app->Count("Stopping"), 0u) << "the original runs on";
}

// The README's road to a copy beside the original, while the original runs:
// `cp -a var var2`, `rm var2/token/softhsm2.conf`, `pnc-provision var2/token`,
// then a pnc-app on var2. The copied pid file names the running holder and
// the folder it holds, but the copy stands elsewhere: it gets a token of its
// own, and the original's stays untouched.
TEST_F(TokenLockProcess, ACopyElsewhereGetsATokenOfItsOwnAndRunsBesideTheOriginal) {
    const auto before = TokenFiles(tokens);
    pnc::test::TemporaryDataDir copy;
    const std::string copiedToken = (copy.Path() / "token").string();
    const auto copied = pnc::test::RunShellCommand(
        "cp -a '" + folders.data.Path().string() + "/.' '" + copy.Path().string() + "' && cp -a '" +
        token.ProvisioningDirectory() + "' '" + copiedToken + "' && rm '" + copiedToken + "/softhsm2.conf' 2>&1");
    ASSERT_EQ(copied.exit_code, 0) << copied.output;

    const auto provisioned = Provision("'" + copiedToken + "'");
    ASSERT_EQ(provisioned.exit_code, 0) << provisioned.output;
    EXPECT_NE(provisioned.output.find("created " + copiedToken + "/softhsm2.conf"), std::string::npos)
        << provisioned.output;
    EXPECT_NE(provisioned.output.find("kept token \"pnc\""), std::string::npos) << provisioned.output;
    EXPECT_NE(pnc::test::ReadFile(copiedToken + "/softhsm2.conf")
                  .find("directories.tokendir = " + copiedToken + "/tokens\n"),
              std::string::npos);

    {
        const pnc::test::ScopedEnvironment runtime("PNC_RUNTIME_DIR", (copy.Path() / "run").string());
        const pnc::test::ScopedEnvironment configuration("SOFTHSM2_CONF", copiedToken + "/softhsm2.conf");
        const pnc::test::ScopedEnvironment pin("PNC_TOKEN_PIN_FILE", copiedToken + "/pin");
        AppProcess second;
        ASSERT_TRUE(second.WaitForLine(kStarted)) << "the copy's process starts on the copy's token";
        EXPECT_EQ(second.Count(" MAIN error "), 0u);
        EXPECT_EQ(second.Count(" 2RYP error "), 0u);
        EXPECT_EQ(pnc::test::ReadFile(copiedToken + "/tokens/pnc.lock").rfind(std::to_string(second.Pid()) + "\n", 0),
                  0u)
            << "the copy's token folder is held by the copy's process";
        EXPECT_EQ(second.StopOnSignal(SIGTERM, kStopWithin), std::optional<int>(0)) << second.StopLines();
    }
    EXPECT_EQ(before.ChangedIn(TokenFiles(tokens)), "") << "the original's credentials are untouched";
    EXPECT_EQ(app->Count("Stopping"), 0u) << "the original runs on";
}

// The hold is a lock on the token folder itself: removing the file that names
// the holder leaves the folder held, and a second process is refused without
// the holder's name.
TEST_F(TokenLockProcess, ASecondProcessIsRefusedAfterThePidFileWasRemoved) {
    ASSERT_TRUE(std::filesystem::remove(tokens + "/pnc.lock"));
    pnc::test::TemporaryDataDir other;
    ::setenv("PNC_RUNTIME_DIR", (other.Path() / "run").c_str(), 1);

    AppProcess second;
    EXPECT_EQ(second.WaitForExit(AppProcess::kStartBound), std::optional<int>(1));
    second.WaitForClosedOutput();
    EXPECT_EQ(second.Count(" MAIN error PnC Main: the token folder " + tokens +
                           " is in use by another process: another process runs on this token; not starting"),
              1u);
    EXPECT_EQ(second.Count("serves on"), 0u);

    ::setenv("PNC_RUNTIME_DIR", folders.RuntimeDir().c_str(), 1);
    EXPECT_EQ(app->Count("Stopping"), 0u) << "the first runs on";
}

// A token folder that is not the data folder's own is worth a word at start:
// it is how a copied data folder comes to share a token.
TEST_F(TokenLockProcess, ATokenFolderOutsideTheDataFolderIsNamedInAWarnLine) {
    EXPECT_EQ(app->Count(" MAIN warn PnC Main: the token folder " + tokens + " lies outside the data folder " +
                        folders.data.Path().string()),
              1u);
}

// A vehicle key written beside the running process would give the token two
// vehicle keys while the process knows one.
TEST_F(TokenLockProcess, ProvisioningAVehicleKeyIsRefusedWhileTheProcessRuns) {
    const std::string key = folders.data.Path() / "key.pem";
    ASSERT_EQ(pnc::test::RunShellCommand("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" +
                                         key + "' 2>&1")
                  .exit_code,
              0);
    const auto before = TokenFiles(tokens);
    const auto refused = Provision("'" + token.ProvisioningDirectory() + "' --vehicle-key '" + key + "'");
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_NE(refused.output.find("the token folder " + tokens + " is in use by process " +
                                  std::to_string(app->Pid()) + "; stop pnc-app first"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(before.ChangedIn(TokenFiles(tokens)), "") << "the token is unchanged";

    // Once the process is gone, the same command goes through.
    ASSERT_EQ(app->StopOnSignal(SIGTERM, kStopWithin), std::optional<int>(0)) << app->StopLines();
    app.reset();
    const auto provisioned = Provision("'" + token.ProvisioningDirectory() + "' --vehicle-key '" + key + "'");
    EXPECT_EQ(provisioned.exit_code, 0) << provisioned.output;
}

// SoftHSM2 creates an object file and writes it afterwards: an empty one may
// be an object the running process is writing right now. The listing reads the
// token beside the process and removes, restores and rewrites nothing.
TEST_F(TokenLockProcess, ListingBesideTheRunningProcessChangesNothing) {
    const std::string folder = TokenFolder(tokens);
    const std::string beingWritten = folder + "/0c5b7f4e-62a1-4a53-9a5e-2f1f6d1b9c00.object";
    std::ofstream(beingWritten).close();
    const auto before = TokenFiles(tokens);

    const auto listed = Provision("--list '" + token.ProvisioningDirectory() + "'");
    EXPECT_EQ(listed.exit_code, 0) << listed.output;
    EXPECT_NE(listed.output.find("5_70"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("5_63"), std::string::npos) << listed.output;
    EXPECT_EQ(before.ChangedIn(TokenFiles(tokens)), "") << "nothing removed, nothing rewritten";
    std::filesystem::remove(beingWritten);
}

}  // namespace
