// The process holds the token folder it locked at start, SoftHSM2 opens
// whatever folder the path names: once the held folder is moved away and a
// copy put in its place (`mv tokens tokens.moved; cp -a tokens.moved
// tokens`), the running process changes no token, telling its clients the
// change failed with one error line naming both folders, and neither a second
// pnc-app on a copy of the data folder nor pnc-provision gets in through the
// copy, which names the holder. Put back, the token serves as before.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/common/FolderSnapshot.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/common/ShellCommand.h"
#include "tests/zorn_manager/PowerLossChanges.h"
#include "tests/zorn_manager/PowerLossRig.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;

const std::string kProvision = std::string(PNC_BINARY_DIR) + "/tools/pnc-provision/pnc-provision";

// Every file under a token folder with its bytes, but the token's record,
// which SoftHSM2 rewrites at each login.
FolderSnapshot TokenFiles(const std::string& tokens) {
    return FolderSnapshot(tokens, FolderSnapshot::Identity::kBytes, "token.object");
}

TEST(DisplacedTokenFolderProcess, ACopyPutInThePlaceOfTheHeldTokenFolderIsChangedByNoOne) {
    PowerLossRig rig;
    rig.SeedCaptureCredentials();
    rig.SeedContract(3);
    const std::string held = "3 present " + std::string(provisioning::TestPki::kContractEmaid);
    auto app = rig.Start();
    ASSERT_EQ(rig.ShownContracts(*app, {held}), std::vector<std::string>{held});

    const std::string tokens = rig.token.ProvisioningDirectory() + "/tokens";
    const std::string moved = tokens + ".moved";
    const auto displaced = RunShellCommand("mv '" + tokens + "' '" + moved + "' && cp -a '" + moved + "' '" + tokens +
                                           "' 2>&1");
    ASSERT_EQ(displaced.exit_code, 0) << displaced.output;
    const auto movedBefore = TokenFiles(moved);
    const auto copyBefore = TokenFiles(tokens);
    const std::string refused = "PAV1 error CCHProxyActionsVisitor: the token folder " + tokens +
                                " no longer names the folder this process holds, which is now " + moved +
                                "; the token is not changed";

    EXPECT_EQ(DeleteContract(rig, *app, 3), "failedDeletionContr");
    EXPECT_TRUE(app->WaitForLine(refused, 1, 5s)) << "the deletion refused, naming both folders";
    const auto installed = rig.Request(*app, "POST", "/PlugAndChargeCertificateAdministration/pncContracts",
                                       {{"name", "4"},
                                        {"contractCertificateRef",
                                         rig.Upload(*app, PowerLossRig::CaptureInstallationResponse())}});
    EXPECT_EQ(installed.body.value("contractCertificateState", ""), "failedInvalidInstallation") << installed.body;
    EXPECT_TRUE(app->WaitForLine(refused, 2, 5s)) << "the installation refused, naming both folders";

    {
        // `cp -a var var-copy; PNC_DATA_DIR=var-copy pnc-app`: the copy's softhsm2.conf names the token folder.
        const std::string copy = rig.folders.data.Path().string() + "-copy";
        const auto copied = RunShellCommand("cp -a '" + rig.folders.data.Path().string() + "' '" + copy + "' 2>&1");
        ASSERT_EQ(copied.exit_code, 0) << copied.output;
        const ScopedEnvironment data("PNC_DATA_DIR", copy);
        const ScopedEnvironment runtime("PNC_RUNTIME_DIR", copy + "/run");
        AppProcess second;
        EXPECT_EQ(second.WaitForExit(AppProcess::kStartBound), std::optional<int>(1));
        second.WaitForClosedOutput();
        EXPECT_EQ(second.Count(" MAIN error PnC Main: the token folder " + tokens + " is a copy of the token folder " +
                               moved + ", which process " + std::to_string(app->Pid()) +
                               " holds: another process runs on this token; not starting"),
                  1u);
        EXPECT_EQ(second.Count("serves on"), 0u);
        RunShellCommand("rm -rf '" + copy + "'");
    }

    const auto seeded =
        RunShellCommand(kProvision + " '" + rig.token.ProvisioningDirectory() + "' --seed contract:5 2>&1");
    EXPECT_EQ(seeded.exit_code, 1) << seeded.output;
    EXPECT_EQ(seeded.output, "pnc-provision: the token folder " + tokens + " is a copy of the token folder " + moved +
                                 ", which process " + std::to_string(app->Pid()) + " holds; stop pnc-app first\n");

    EXPECT_EQ(movedBefore.ChangedIn(TokenFiles(moved)), "") << "the held token is unchanged";
    EXPECT_EQ(copyBefore.ChangedIn(TokenFiles(tokens)), "") << "the copy in its place is unchanged";
    EXPECT_EQ(app->Count("Stopping"), 0u) << "the process runs on";
    PowerLossRig::End(*app);

    const auto restored = RunShellCommand("rm -rf '" + tokens + "' && mv '" + moved + "' '" + tokens + "' 2>&1");
    ASSERT_EQ(restored.exit_code, 0) << restored.output;
    app = rig.Start();
    EXPECT_EQ(rig.ShownContracts(*app, {held}), std::vector<std::string>{held}) << "the contract it held, alone";
    PowerLossRig::End(*app);
}

}  // namespace
}  // namespace pnc::test
