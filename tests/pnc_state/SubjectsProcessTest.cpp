// The subjects that drive re-evaluation in the real pnc-app, with the real
// peers: pnc-someip serving AuthenticTime and pnc-privacysetup serving the
// privacy groups.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/common/AppProcess.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::someip_tool_test::Tool_process;
using pnc::test::AppProcess;

const std::string kState = "CStateMachinePnC::Notify_CurrentStateChanged - m_currentStateMachine = ESMPncStateType::";
const std::string kPrivacy = "CStateMachinePnC::RecomputeAttributes PrivacyMode is ";
// Authentic time inside the test PKI's validity.
const std::string kTime = "m0=1,year=2030,month=6,day=1,hour=12,minute=0,second=0,m9=4";
// The monitor checks every 10 s while authentic time is missing.
constexpr auto kMonitorBound = 25s;
// The privacy-setup client tries to subscribe every 5 s.
constexpr auto kSubscriptionBound = 30s;

TEST(SubjectsProcess, AuthenticTimeAndThePrivacyPeerReachTheStateMachine) {
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    AppProcess app;
    ASSERT_TRUE(app.WaitForLine(kState + "ESMPncStatus_InitialTrustAnchorNotReady"))
        << "without authentic time the trust anchor cannot be judged";

    Tool_process time_peer({"serve", "AuthenticTime", "--value", "times", kTime});
    ASSERT_TRUE(time_peer.WaitForLine("offered AuthenticTime 1"));
    EXPECT_TRUE(app.WaitForLine(kState + "ESMPncStatus_PnC_NotReady", 1, kMonitorBound));
    EXPECT_TRUE(app.WaitForLine("AuthentictimeMonitor::TriggerCheckForCrtValidity sent ev ESMPncExtEvent_CrtAvailabilityCyclicCheck", 1, 5s));

    Tool_process privacy_peer(PNC_PRIVACYSETUP_TOOL, {"--location-data", "true"});
    ASSERT_TRUE(privacy_peer.WaitForLineStartingWith("offered privacysetup "));
    EXPECT_TRUE(app.WaitForLine(kPrivacy + "false", 1, kSubscriptionBound)) << "location data shared: privacy off";
    const auto privacy_on_lines = app.Count(kPrivacy + "true");
    privacy_peer.WriteLine("location-data false");
    EXPECT_TRUE(app.WaitForLine(kPrivacy + "true", privacy_on_lines + 1, kSubscriptionBound));

    const auto status = app.StopOnSignal(SIGTERM, 2s);
    ASSERT_TRUE(status.has_value()) << "no orderly exit within 2 s with both peers up\n" << app.StopLines();
    EXPECT_EQ(*status, 0);
}

}  // namespace
