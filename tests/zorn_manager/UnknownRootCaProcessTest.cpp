// pnc-app beside pnc-someip, which plays the charging communication adapter
// and the charging side: a reported root CA certificate is published on the
// zorn side, its bytes served by "cdn", its slot stored, and the process
// stops in time with the report's wait running; a report answered survives a
// kill, and one that cannot be stored is refused.
#include <gtest/gtest.h>
#include <signal.h>

#include <botan/hex.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/common/AppProcess.h"
#include "tests/common/JsonRequest.h"
#include "tests/common/ReadFile.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::someip_tool_test::Tool_process;
using pnc::test::ReadFile;

std::string Hex(const std::vector<std::uint8_t>& bytes) { return Botan::hex_encode(bytes, false); }

TEST(UnknownRootCaProcess, AReportedRootIsPublishedStoredAndServedAndTheStopEndsItsWait) {
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;

    Tool_process adapter({"serve", "PlugAndChargeTrelAdapter"});
    ASSERT_TRUE(adapter.WaitForLine("offered PlugAndChargeTrelAdapter 1"));
    pnc::test::AppProcess app;
    ASSERT_TRUE(app.WaitForLine("[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY."));
    ASSERT_TRUE(app.WaitForLine("CPnCAuthenticationService - Start Offering Service - OFFERING SUCCESSFULLY"));
    ASSERT_TRUE(app.WaitForLine("CField_signChallenges_k::SetProxyObserver m_proxyObserver is VALID."));
    const std::string base = app.ServedBase("pnc_zorn");
    ASSERT_FALSE(base.empty());

    // The MO root CA of the test PKI: a private-environment root.
    const auto der = token.Pki().Certificate(pnc::provisioning::PkiRole::MoRootCa).BER_encode();
    const std::vector<std::uint8_t> evseId{'D', 'E', '*', 'A', 'B', 'C', '*', 'E', '1', '2', '3'};
    const std::string report = "certificate=" + Hex(der) + ",evseId=" + Hex(evseId);
    std::vector<std::string> lines;
    ASSERT_EQ(Tool_process::Run({"set", "PlugAndChargeAuth", "reportUnknownRootCertificates", report}, lines), 0);
    const auto pushed = adapter.ReadLine();
    ASSERT_TRUE(pushed.has_value());
    EXPECT_EQ(pushed->rfind("set reportUnknownRootCertificates ", 0), 0u) << *pushed;
    EXPECT_EQ(pushed->substr(pushed->size() - 12), "200100000000") << "responseCode 0: " << *pushed;

    const auto resource =
        pnc::test::JsonRequest("GET", base + "/PlugAndChargeCertificateAdministration/unknownRootCaCertificates");
    ASSERT_EQ(resource.status, 200);
    ASSERT_EQ(resource.body["elements"].size(), 1u) << resource.body.dump();
    const auto element = resource.body["elements"][0];
    EXPECT_EQ(element["reportingState"], "pending");
    EXPECT_EQ(element["evseid"], "DE*ABC*E123");
    EXPECT_EQ(element["rootCaTypeInformation"], "peRoot");
    EXPECT_EQ(element["name"], "slotID0");
    const std::string reference = element["unknownRootCaCertificateRef"]["uri"];
    const auto downloaded = pnc::test::CurlRequest("GET", reference, {"Accept: application/x-pnc"});
    ASSERT_EQ(downloaded.status, 200);
    EXPECT_EQ(downloaded.body, std::string(der.begin(), der.end()));
    EXPECT_NE(ReadFile(folders.data.Path() / "Key_Value_Port.json").find("\"UCR_SLOT_0\""), std::string::npos);

    const auto status = app.StopOnSignal(SIGTERM, 2s);
    ASSERT_TRUE(status.has_value()) << "no orderly exit within 2 s\n" << app.StopLines();
    EXPECT_EQ(*status, 0);
    for (const auto& line : app.Lines()) {
        EXPECT_EQ(line.find("Sanitizer"), std::string::npos) << line;
    }
}

// A report is answered E_OK only once it is stored: a kill right after the
// answer loses nothing. The adapter takes 1.5 s for each push, which holds the
// reports' worker: the second report waits for its turn.
TEST(UnknownRootCaProcess, AReportAnsweredIsKeptAndOneThatCannotBeStoredIsRefused) {
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    Tool_process adapter({"serve", "PlugAndChargeTrelAdapter", "--delay-ms", "1500"});
    ASSERT_TRUE(adapter.WaitForLine("offered PlugAndChargeTrelAdapter 1"));
    const auto start = [](pnc::test::AppProcess& app) {
        return app.WaitForLine("CPnCAuthenticationService - Start Offering Service - OFFERING SUCCESSFULLY") &&
               app.WaitForLine("CField_signChallenges_k::SetProxyObserver m_proxyObserver is VALID.");
    };
    const auto der = token.Pki().Certificate(pnc::provisioning::PkiRole::MoRootCa).BER_encode();
    const auto report = [&der](const std::string& evseId) {
        std::vector<std::string> lines;
        return Tool_process::Run({"set", "PlugAndChargeAuth", "reportUnknownRootCertificates",
                                  "certificate=" + Hex(der) + ",evseId=" + Hex({evseId.begin(), evseId.end()})},
                                 lines);
    };
    const auto reported = [](pnc::test::AppProcess& app) {
        std::vector<std::string> evseIds;
        const auto resource = pnc::test::JsonRequest(
            "GET", app.ServedBase("pnc_zorn") + "/PlugAndChargeCertificateAdministration/unknownRootCaCertificates");
        for (const auto& element : resource.body["elements"]) {
            evseIds.push_back(element.value("evseid", ""));
        }
        return evseIds;
    };
    {
        pnc::test::AppProcess app;
        ASSERT_TRUE(start(app));
        ASSERT_EQ(report("DE*A"), 0);
        ASSERT_EQ(report("DE*B"), 0);
        app.Signal(SIGKILL);
        ASSERT_FALSE(app.WaitForExit(10s).has_value()) << "ended by the signal";
    }
    pnc::test::AppProcess app;
    ASSERT_TRUE(start(app));
    EXPECT_EQ(reported(app), (std::vector<std::string>{"DE*A", "DE*B"}));

    // Shutdown preparation closes the key-value store.
    app.Signal(SIGUSR1);
    ASSERT_TRUE(app.WaitForLine("[KVS] SyncStorage successful"));
    EXPECT_EQ(report("DE*C"), 1) << "answered with an error";
    EXPECT_EQ(reported(app), (std::vector<std::string>{"DE*A", "DE*B"}));
}

}  // namespace
