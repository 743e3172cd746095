/*
 * Exercises the server that joins both services, from construction to failed starts. Two tests
 * work on the object tree alone and never start the server, since the tree is complete once the
 * constructor returns. One test goes through RunningMergedServer and reads the services over HTTP.
 * The last two provoke failures, a tree builder that throws and a port already in use, and rely on
 * captured log lines because those failures do not reach the caller as exceptions.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/zorn_model/RunningMergedServer.h"

namespace {

using pnc::pnc_zorn::merged_zorn::MergedServer;
using pnc::test::RunningMergedServer;

// Keeps the order of GetResources(), so the comparisons below check the order of the resources
// too.
std::vector<std::string> ResourceNames(const std::shared_ptr<zorn::ServerService>& service) {
    std::vector<std::string> names;
    for (const auto& resource : service->GetResources()) {
        names.push_back(resource->GetName());
    }
    return names;
}

TEST(MergedServerTest, BuildsBothServicesWithAllResources) {
    MergedServer merged;
    const auto zorn = merged.GetZorn();
    // An ASSERT, because every later line dereferences the pointer.
    ASSERT_NE(zorn, nullptr);
    EXPECT_EQ(zorn->GetName(), "pnc_zorn");
    EXPECT_NE(zorn->GetFactoryReset(), nullptr);
    EXPECT_NE(zorn->GetPlugAndChargeCertificateAdministration(), nullptr);
    EXPECT_EQ(zorn->GetServices().size(), 2u);
    EXPECT_EQ(ResourceNames(zorn->GetFactoryReset()), std::vector<std::string>{"resets"});
    // The same names in the same order as in the service's description text, so the object tree
    // and the text can be matched by name.
    EXPECT_EQ(
        ResourceNames(zorn->GetPlugAndChargeCertificateAdministration()),
        (std::vector<std::string>{"pncVehicleCertificates", "switchControls", "pncRootCaCertificateContainers",
                                  "switchIndications", "unknownRootCaCertificates", "pncStatus", "pncContracts"}));
    // The manager reaches each resource through the interface.
    EXPECT_EQ(merged.GetFactoryResetsResource(), zorn->GetFactoryResetResets());
    // Shared pointers compare by address, so these lines show that both getters lead to the same
    // object and not to an equal copy.
    EXPECT_EQ(merged.GetRootCaContainer(),
              zorn->GetPlugAndChargeCertificateAdministrationPncRootCaCertificateContainers());
    EXPECT_EQ(merged.GetContractsContainer(), zorn->GetPlugAndChargeCertificateAdministrationPncContracts());
    EXPECT_EQ(merged.GetVehicleCertsContainer(),
              zorn->GetPlugAndChargeCertificateAdministrationPncVehicleCertificates());
    EXPECT_EQ(merged.GetUnknownRootCaResource(),
              zorn->GetPlugAndChargeCertificateAdministrationUnknownRootCaCertificates());
    EXPECT_EQ(merged.GetSwitchControlsRef(), zorn->GetPlugAndChargeCertificateAdministrationSwitchControls());
    EXPECT_EQ(merged.GetSwitchIndicationsRef(), zorn->GetPlugAndChargeCertificateAdministrationSwitchIndications());
    EXPECT_EQ(merged.GetPncStatusRef(), zorn->GetPlugAndChargeCertificateAdministrationPncStatus());
    for (const auto& resource : zorn->GetPlugAndChargeCertificateAdministration()->GetResources()) {
        EXPECT_NE(resource, nullptr);
        // The description is looked up by the resource's own name, so a resource built with the
        // text of another one would fail here.
        EXPECT_EQ(resource->GetFieldText("description"),
                  zorn::server::DescriptionTexts::PlugAndChargeCertificateAdministration().ResourceDescription(
                      resource->GetName()));
        // A version 5 UUID is computed from its input, so a resource has the same UUID after every
        // start as long as its URI stays the same. The elements in these tests get random version
        // 4 UUIDs instead.
        EXPECT_EQ(resource->GetUuid(), ara::rest::Uuid::MakeV5(resource->GetUri().ToString()));
    }
}

TEST(MergedServerTest, ServesBothServicesWithTheirVersions) {
    // Must come before the server, whose constructor already starts it and logs the lines checked
    // next.
    ara::log::CaptureSink capture;
    RunningMergedServer server;
    // The two spaces after "Started" in the next check belong to the expected text.
    EXPECT_TRUE(capture.Contains("Starting PnC merged Zorn server..."));
    EXPECT_TRUE(capture.Contains("Started  PnC merged Zorn server..."));

    const auto administration = server.Request("GET", "/PlugAndChargeCertificateAdministration");
    EXPECT_EQ(administration.status, 200);
    // The versions are a JSON array, and each service carries its own: 0.8.0 here and 1.3.0 for
    // the factory reset.
    EXPECT_EQ(administration.body["versions"], nlohmann::json::parse(R"(["0.8.0"])"));
    EXPECT_EQ(administration.body["resources"].size(), 7u);
    EXPECT_EQ(administration.body["description"],
              zorn::server::DescriptionTexts::PlugAndChargeCertificateAdministration().ServiceDescription());
    const auto reset = server.Request("GET", "/FactoryReset");
    EXPECT_EQ(reset.body["versions"], nlohmann::json::parse(R"(["1.3.0"])"));
    const auto root = server.Request("GET", "/");
    EXPECT_EQ(root.body["services"].size(), 2u) << root.body.dump();
}

TEST(MergedServerTest, AddThenRemoveLeavesTheResourceAsItWas) {
    MergedServer merged;
    auto& zorn = *merged.GetZorn();
    const auto contracts = zorn.GetPlugAndChargeCertificateAdministrationPncContracts();
    // With an empty Uri, Make builds the element's URI from the service, the resource and the
    // UUID.
    const auto kept = ZornServer::PncContractObject::Make("1", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    zorn.Add(kept);
    const auto added = ZornServer::PncContractObject::Make("2", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    zorn.Add(added);
    EXPECT_EQ(contracts->GetElements().size(), 2u);
    zorn.Remove(added);
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_EQ(contracts->GetElements().size(), 1u);
    EXPECT_EQ(contracts->GetElements().front(), kept);
    // Removing an element that was never added neither throws nor touches the contract that is
    // there.
    zorn.Remove(ZornServer::PncContractObject::Make("3", ara::rest::Uuid::MakeV4(), ara::rest::Uri()));
    EXPECT_EQ(contracts->GetElements().size(), 1u);

    EXPECT_TRUE(merged.GetSwitchControlsRef()->GetSwitchControlObjects().empty());
    const auto control =
        ZornServer::SwitchControlObject::Make("activationState", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    zorn.Add(control);
    // The typed getter returns the very pointer that was added, as its concrete type, so callers
    // need no cast.
    EXPECT_EQ(merged.GetSwitchControlsRef()->GetSwitchControlObjects(),
              std::vector<std::shared_ptr<ZornServer::SwitchControlObject>>{control});
    const auto vehicle =
        ZornServer::PncVehicleCertificateObject::Make("v", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    zorn.Add(vehicle);
    EXPECT_EQ(merged.GetVehicleCertsContainer()->GetPncVehicleCertificateObjects(),
              std::vector<std::shared_ptr<ZornServer::PncVehicleCertificateObject>>{vehicle});

    const auto reset = ZornServer::ResetObject::Make("ResetObject", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    zorn.Add(reset);
    EXPECT_EQ(merged.GetFactoryResetsResource()->GetElements().size(), 1u);
    zorn.Remove(reset);
    EXPECT_TRUE(merged.GetFactoryResetsResource()->GetElements().empty());
}

TEST(MergedServerTest, AfterAFailedConstructionStartAndStopDoNothing) {
    pnc::test::ScratchEtcDir etc;
    // The file has to exist before the constructor is called with its name.
    etc.Write("pnc_zorn_conf.json", R"({"port":0})");
    ara::log::CaptureSink capture;
    // The third argument is called with the server during construction. What it throws is caught
    // inside the constructor and logged, so `merged` exists as an object but holds no server.
    MergedServer merged("pnc_zorn", "pnc_zorn_conf.json", [](ZornServer&) { throw std::runtime_error("no tree"); });
    EXPECT_TRUE(capture.Contains("Failed to start server: Make for Zorn threw exception: no tree"));
    EXPECT_EQ(merged.GetZorn(), nullptr);
    // The getters of single resources also return null in this state instead of dereferencing the
    // missing server.
    EXPECT_EQ(merged.GetContractsContainer(), nullptr);
    merged.StartServer();
    merged.StopServer();
    // The fragment is part of both the "Starting" and the "Started" line, so one check shows that
    // neither was logged.
    EXPECT_FALSE(capture.ContainsFragment("PnC merged Zorn server"));
}

TEST(MergedServerTest, AFailedStartIsLogged) {
    RunningMergedServer first;
    pnc::test::ScratchEtcDir etc;
    // `first` was configured with port 0 and got a free port, which is read back from its URI. If
    // that is 40123, the file holds {"port":40123}, and `second` must fail to bind while `first`
    // is alive.
    etc.Write("taken.json", R"({"port":)" + std::to_string(first.Zorn().GetAbsoluteUri().GetPort()) + "}");
    ara::log::CaptureSink capture;
    MergedServer second("second", "taken.json");
    second.StartServer();
    EXPECT_TRUE(capture.ContainsFragment("Failed to start server:"));
    EXPECT_FALSE(capture.Contains("Started  PnC merged Zorn server..."));
    // The object tree survives a failed start, so GetZorn() is not null; only the absolute URI
    // stays empty, because no address was bound.
    EXPECT_TRUE(second.GetZorn()->GetAbsoluteUri().IsEmpty());
}

}  // namespace
