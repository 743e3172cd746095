/*
 * Checks what an element shows when it is turned into its object graph, directly with ToOGM() or
 * as the body of an HTTP answer. Fields appear only once they are set, and references to other
 * elements are resolved when the graph is built, not when the reference is stored. The last test
 * follows a contract through DELETE requests, where its current state decides whether the client
 * may remove it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/zorn/format/DateTime.h"
#include "tests/zorn_model/RunningMergedServer.h"

namespace {

using ara::rest::Uri;
using ara::rest::Uuid;
using pnc::test::RunningMergedServer;

TEST(ObjectGraphTest, DateTimesAppearOnceSet) {
    const auto contract = ZornServer::PncContractObject::Make("0", Uuid::MakeV4(), Uri());
    // A date never set is left out of the graph altogether, not shown as an empty text.
    EXPECT_FALSE(contract->ToOGM().HasField("startDate"));
    EXPECT_TRUE(contract->SetStartDate(zorn::format::DateTime(2025, 3, 1, 12, 0, 0, 0, "+00:00")));
    const auto graph = contract->ToOGM();
    ASSERT_TRUE(graph.HasField("startDate"));
    EXPECT_EQ(contract->GetStartDate(), "2025-03-01T12:00:00.000+00:00");
    EXPECT_FALSE(graph.HasField("expirationDate"));
    // Removing takes the field away again, so the graph is back to the state before the setter.
    contract->RemoveStartDate();
    EXPECT_FALSE(contract->ToOGM().HasField("startDate"));
}

TEST(ObjectGraphTest, TheStatusElementEmbedsTheSwitchesAsTheyAreNow) {
    RunningMergedServer server;
    auto& zorn = server.Zorn();
    const auto activation = ZornServer::SwitchControlObject::Make("activationState", Uuid::MakeV4(), Uri());
    activation->SetSwitchValue("deactivatedByUser");
    activation->SetType("activationState");
    zorn.Add(activation);
    const auto status = ZornServer::PncStatusObject::Make("PncStatusObject", Uuid::MakeV4(), Uri());
    status->SetHardwareType("trustzone");
    // Taken before the reference is set, to show that no empty "activationState" object is made
    // up.
    const auto unset = status->ToOGM();
    EXPECT_FALSE(unset.HasField("activationState")) << "unset references show the fields as stored";
    status->SetActivationState(activation);
    zorn.Add(status);
    const std::string path = status->GetUri().ToString();

    auto answer = server.Request("GET", path);
    EXPECT_EQ(answer.body["activationState"]["switchValue"], "deactivatedByUser") << answer.body.dump();
    // Only the switch is changed and the status element is left alone. The second GET still shows
    // the new value, so the status holds a reference and not a copy made by SetActivationState.
    activation->SetSwitchValue("activated");
    answer = server.Request("GET", path);
    EXPECT_EQ(answer.body["activationState"]["switchValue"], "activated") << answer.body.dump();
    // The embedded switch brings its own URI, so a client can go from the status to the switch and
    // update it there.
    EXPECT_EQ(answer.body["activationState"]["uri"], activation->GetUri().ToString());
    EXPECT_EQ(answer.body["hardwareType"], "trustzone");
}

TEST(ObjectGraphTest, ContractsInstalledCannotBeDeletedByAClient) {
    RunningMergedServer server;
    const auto contract = ZornServer::PncContractObject::Make("0", Uuid::MakeV4(), Uri());
    contract->SetContractCertificateState("present");
    server.Zorn().Add(contract);
    const std::string path = contract->GetUri().ToString();
    // Both states count as installed: a contract whose deletion failed is still there. The GET
    // after each refusal shows that the 409 left the element in place.
    for (const char* installed : {"present", "failedDeletionContr"}) {
        contract->SetContractCertificateState(installed);
        const auto refused = server.Request("DELETE", path);
        EXPECT_EQ(refused.status, 409) << installed;
        EXPECT_EQ(refused.body.value("message", ""), "Conflict: contract is installed, request deleteContract first");
        EXPECT_EQ(server.Request("GET", path).status, 200) << installed;
    }
    // The same element can be deleted as soon as its state is no longer one of the two above; the
    // check uses the state at the time of the request.
    contract->SetContractCertificateState("successful");
    EXPECT_EQ(server.Request("DELETE", path).status, 204);
    EXPECT_EQ(server.Request("GET", path).status, 404);
    // The client's DELETE also removes the element from the list that the server's own code sees,
    // not just from the HTTP paths.
    EXPECT_TRUE(server.Zorn().GetPlugAndChargeCertificateAdministrationPncContracts()->GetElements().empty());
}

}  // namespace
