// The real pnc-app on a fresh token with pnc-someip serving AuthenticTime: a
// container written by pnc-brant, uploaded to "cdn" and posted to
// pncRootCaCertificateContainers, is installed.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/JsonRequest.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ShellCommand.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::someip_tool_test::Tool_process;

// The tool is run from the build tree, so it has to be built before this test runs.
const std::string kBrantTool = std::string(PNC_BINARY_DIR) + "/tools/pnc-brant/pnc-brant";
// Authentic time inside the test PKI's validity.
const std::string kAuthenticTimeIn2030 = "m0=1,year=2030,month=6,day=1,hour=12,minute=0,second=0,m9=4";

// Looks for the fragment anywhere in a line, among the lines given. It does not wait, so a caller
// that expects a line later has to poll.
bool Contains(const pnc::test::AppProcess::Strings& lines, const std::string& fragment) {
    for (const auto& line : lines) {
        if (line.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(RootCaProcess, AContainerOfPncBrantIsInstalledByThePostedReference) {
    // The token and the folders are declared before the processes, so they exist when the app
    // starts and are destroyed only after it.
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;

    // The service must be on offer before the app starts, hence the wait for the tool's own line.
    // The app may then find the time at once or a little later.
    Tool_process authenticTime({"serve", "AuthenticTime", "--value", "times", kAuthenticTimeIn2030});
    ASSERT_TRUE(authenticTime.WaitForLine("offered AuthenticTime 1"));
    pnc::test::AppProcess app;
    ASSERT_TRUE(app.WaitForLine("[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY."));
    // Known at start-up already, or told by the monitor once it comes.
    EXPECT_TRUE(pnc::test::Eventually(
        [&] {
            // Which of the two lines appears depends on timing, so either will do. The lines are
            // fetched anew at each poll, for up to 25 seconds.
            return Contains(app.Lines(), "m_first_authentictime_availability = true") ||
                   Contains(app.Lines(), "AuthentictimeMonitor::TriggerCheckForCrtValidity sent ev");
        },
        25s))
        << "authentic time reaches the process";
    const std::string zorn = app.ServedBase("pnc_zorn");
    const std::string cdn = app.ServedBase("cdn");
    ASSERT_FALSE(zorn.empty());
    ASSERT_FALSE(cdn.empty());

    // The test PKI lies in a folder beside the token's configuration file, so the container is
    // signed with keys that belong to this token.
    const std::string pki = (std::filesystem::path(token.ConfigFile()).parent_path() / "pki").string();
    const std::string container = folders.data.Path().string() + "/c.txt";
    const auto written = pnc::test::RunShellCommand(kBrantTool + " rootca --pki '" + pki + "' --cid C1 --v2g '" + pki +
                                                    "/v2g-root-ca.der' > '" + container + "'");
    // The shell creates the output file even when the tool fails, so only the exit code shows that
    // a container was written.
    ASSERT_EQ(written.exit_code, 0);
    const auto uploaded = pnc::test::CurlRequest("POST", cdn + "/cdn/certificates",
                                                 {"Content-Type: application/x-pnc"}, pnc::test::ReadFile(container));
    ASSERT_EQ(uploaded.status, 201);
    // The key is looked up in lower case. A missing header gives an empty text, which fails the
    // next assertion instead of throwing from at().
    const std::string location = uploaded.headers.count("location") ? uploaded.headers.at("location") : "";
    ASSERT_FALSE(location.empty());

    const auto posted =
        pnc::test::JsonRequest("POST", zorn + "/PlugAndChargeCertificateAdministration/pncRootCaCertificateContainers",
                               nlohmann::json{{"rootCertificateContainerRef", location}}.dump());
    const auto& element = posted.body;
    // Indexing a const JSON value by key throws when it is not an object, so the type is checked
    // first and the HTTP status is shown if it is wrong.
    ASSERT_TRUE(element.is_object()) << posted.status;
    EXPECT_EQ(element["rootCertificateContainerStatus"], "successful") << element.dump();
    EXPECT_EQ(element["rootCertificateContainerId"], "C1");

    const auto status = app.StopOnSignal(SIGTERM, 5s);
    // The optional must hold an exit status before it is read below. If it is empty, the lines
    // printed while stopping are shown.
    ASSERT_TRUE(status.has_value()) << app.StopLines();
    EXPECT_EQ(*status, 0);
}

}  // namespace
