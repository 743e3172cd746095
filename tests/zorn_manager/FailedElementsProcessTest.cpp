// The real pnc-app with pnc-someip serving AuthenticTime and a token holding a
// contract and, through pnc-brant's container, the V2G root: creations that
// fail keep only the newest few of their elements, beside those of the
// installed credentials.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/JsonRequest.h"
#include "tests/common/ShellCommand.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::someip_tool_test::Tool_process;
using Strings = std::vector<std::string>;

// The path comes from a compile-time definition, so the tool has to be built into the same binary
// tree before this test runs.
const std::string kBrant = std::string(PNC_BINARY_DIR) + "/tools/pnc-brant/pnc-brant";
const std::string kAdministrationPath = "/PlugAndChargeCertificateAdministration/";

// The Uuid that ends an element's URI, absolute or not.
std::string Id(const std::string& uri) { return uri.substr(uri.rfind('/') + 1); }

// Members are destroyed in reverse order of declaration, so the app process goes first, then the
// time service, the folders and the token it was using. Keep app below the three others.
class FailedElementsProcess : public testing::Test {
protected:
    // The order matters: the contract, the limit of 2 and the time service are in place before the
    // app is constructed, because a child process takes its environment when it starts.
    void SetUp() override {
        token.SeedContract(0);
        ::setenv("PNC_FAILED_ELEMENTS_KEPT", "2", 1);
        ASSERT_TRUE(authenticTime.WaitForLine("offered AuthenticTime 1"));
        app = std::make_unique<pnc::test::AppProcess>();
        ASSERT_TRUE(app->WaitForLine("[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY."));
        zorn = app->ServedBase("pnc_zorn");
        cdn = app->ServedBase("cdn");
        // The installed contract's element comes with authentic time.
        ASSERT_TRUE(pnc::test::Eventually([&] { return !Elements("pncContracts").empty(); }, 25s));
    }
    // The variable belongs to the test process, so it is removed here to keep a later test's app
    // from inheriting the limit.
    void TearDown() override { ::unsetenv("PNC_FAILED_ELEMENTS_KEPT"); }

    // Returns the location of the stored bytes, which a creation then names in its reference field
    // instead of carrying the bytes itself.
    std::string Upload(const std::string& bytes) const {
        return pnc::test::CurlRequest("POST", cdn + "/cdn/certificates", {"Content-Type: application/x-pnc"}, bytes)
            .headers["location"];
    }
    // The Uuids of the resource's elements, in order.
    Strings Elements(const std::string& resource) const {
        Strings ids;
        const auto answer = pnc::test::JsonRequest("GET", zorn + kAdministrationPath + resource);
        for (const auto& element : answer.body["elements"]) {
            // An element without a uri still adds an entry, an empty one, so the count stays that
            // of the listing.
            ids.push_back(Id(element.value("uri", "")));
        }
        return ids;
    }

    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    // Inside the test PKI's validity.
    Tool_process authenticTime{
        {"serve", "AuthenticTime", "--value", "times", "m0=1,year=2030,month=6,day=1,hour=12,minute=0,second=0,m9=4"}};
    std::unique_ptr<pnc::test::AppProcess> app;
    std::string zorn;
    std::string cdn;
};

// Each resource starts with one working credential, takes five failing creations and must end with
// three elements: the credential and the last two failures.
TEST_F(FailedElementsProcess, OnlyTheNewestFailedCreationsKeepTheirElements) {
    const std::string pki = (std::filesystem::path(token.ConfigFile()).parent_path() / "pki").string();
    const auto container = pnc::test::RunShellCommand(kBrant + " rootca --pki '" + pki + "' --cid C1 --v2g '" + pki +
                                                      "/v2g-root-ca.der'");
    ASSERT_EQ(container.exit_code, 0);
    // The contract was seeded into the token, but the root container has to be installed through
    // the service. Without this step the second case would have no credential element to tell
    // apart from the failed ones.
    const auto installed = pnc::test::JsonRequest(
        "POST", zorn + kAdministrationPath + "pncRootCaCertificateContainers",
        nlohmann::json{{"rootCertificateContainerRef", Upload(container.output)}}.dump());
    ASSERT_EQ(installed.body["rootCertificateContainerStatus"], "successful") << installed.body.dump();

    struct Case {
        const char* resource;
        const char* referenceField;
        const char* stateField;
    };
    for (const Case& c : {Case{"pncContracts", "contractCertificateRef", "contractCertificateState"},
                          Case{"pncRootCaCertificateContainers", "rootCertificateContainerRef",
                               "rootCertificateContainerStatus"}}) {
        SCOPED_TRACE(c.resource);
        // Read before any failure is made, so it holds only the installed credential. The check
        // for exactly one entry also makes the later front() valid.
        const Strings credentials = Elements(c.resource);
        ASSERT_EQ(credentials.size(), 1u);
        Strings failed;
        for (int attempt = 0; attempt < 5; ++attempt) {
            // The attempt number makes the five uploads differ, so none can pass for a repetition
            // of another.
            nlohmann::json body{{c.referenceField, Upload("no credential " + std::to_string(attempt))}};
            if (std::string(c.resource) == "pncContracts") {
                body["name"] = "3";
            }
            const auto answer = pnc::test::JsonRequest("POST", zorn + kAdministrationPath + c.resource, body.dump());
            // A creation whose installation fails still answers 201: the element exists and its
            // state field reports the failure. The location header read below depends on that.
            ASSERT_EQ(answer.status, 201);
            // Searching backwards from position 0 makes this a prefix test, so "failed" with any
            // ending passes. A missing field gives an empty text, which does not.
            EXPECT_EQ(answer.body.value(c.stateField, "").rfind("failed", 0), 0u) << answer.body.dump();
            failed.push_back(Id(answer.headers.at("location")));
        }
        // With a limit of 2, attempts 0, 1 and 2 are dropped, and 3 and 4 stay. The comparison
        // covers order too: the credential first, then the failures from older to newer. A limit
        // that counted the credential as well would leave only one failure.
        EXPECT_EQ(Elements(c.resource), (Strings{credentials.front(), failed[3], failed[4]}));
    }

    const auto status = app->StopOnSignal(SIGTERM, 5s);
    ASSERT_TRUE(status.has_value()) << app->StopLines();
    EXPECT_EQ(*status, 0);
}

}  // namespace
