/*
 * Checks how a privacysetup client finds its service in zorn registries, takes over the resources,
 * and follows the service as it leaves and returns. The tests on the fixture share one path: start
 * a peer on a reserved port, write a client configuration naming the registries, build the client
 * from that file, then inspect the objects it hands out. The order matters, because the peer's
 * endpoint exists only once a port is reserved and the configuration has to be written before the
 * client is built. The last three tests need neither server nor client and check the element
 * objects alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "clients/PrivacyGroupObject.h"
#include "clients/PrivacyModeObject.h"
#include "clients/PrivacysetupClient.h"
#include "clients/StoredUserPrivacyGroupObject.h"
#include "platform/log/CaptureSink.h"
#include "platform/zorn/common/rest/Allocator.h"
#include "platform/zorn/server/Server.h"
#include "tests/clients/PrivacysetupPeerFixture.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/Journal.h"

namespace {

using pnc::test::Eventually;
using zorn::client::privacysetup::PrivacyGroupObject;
using zorn::client::privacysetup::PrivacyModeObject;
using zorn::client::privacysetup::StoredUserPrivacyGroupObject;

// The file name has to stay the one that WriteClientConfiguration writes, since that is how a
// test's registries get to the client.
constexpr const char* kModelConfigurationPath = "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/privacysetup_conf.json";

class PrivacysetupModelTest : public pnc::test::PrivacysetupPeerFixture {
protected:
    // Exceptions from Initialize or InitServices pass through to the caller, and the tests of
    // refused configurations rely on that. The last argument, true, selects the set-up that looks
    // the service up in the registries; the static set-up test passes false and builds its client
    // itself, without Initialize.
    std::shared_ptr<PrivacysetupClient> MakeClient() {
        auto client = ara::rest::MakeSharedPointer<PrivacysetupClient>(ara::rest::GetDefaultAllocator(), "privacysetup",
                                                                       kModelConfigurationPath);
        client->Initialize();
        client->InitServices("privacysetup", kModelConfigurationPath, true);
        return client;
    }

    // A zorn server that offers no privacysetup service.
    std::unique_ptr<zorn::Server> StartOtherServer() {
        // Port 0 lets the system choose a free port, so the endpoint is not known in advance and
        // has to be read from the server after Start.
        m_etc.Write("other_conf.json", R"({"port": 0})");
        auto server = std::make_unique<zorn::Server>("other", "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/other_conf.json");
        server->Start();
        return server;
    }

    // Keeps the order in which the service returns its resources, so comparisons with an expected
    // list check the order as well as the names.
    static std::vector<std::string> ResourceNames(const std::shared_ptr<zorn::Service>& service) {
        std::vector<std::string> names;
        for (const auto& resource : service->GetResources()) {
            names.push_back(resource->GetName());
        }
        return names;
    }
};

// One peer and one other server stay up through all three cases, and each case writes its own
// configuration and builds a new client. StartPeer has to come first, as PeerEndpoint reads the
// port that it reserves.
TEST_F(PrivacysetupModelTest, TheServiceIsAdoptedFromTheRegistryThatListsItAndThatRegistryIsFollowed) {
    StartPeer(true);
    const auto other = StartOtherServer();
    const std::string otherEndpoint = other->GetAbsoluteUri().ToString();
    struct Case {
        const char* name;
        std::vector<std::string> registries;
        // Index in `registries` of the one expected to hold the service. In "second of two" it is
        // 1, so registry 0 must have no services and no post-add callback, while registry 1 has
        // one service and a callback.
        std::size_t held;
    };
    const std::vector<Case> cases{{"only registry", {PeerEndpoint()}, 0},
                                  {"first of two", {PeerEndpoint(), otherEndpoint}, 0},
                                  {"second of two", {otherEndpoint, PeerEndpoint()}, 1}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        WriteClientConfiguration(entry.registries);
        const auto client = MakeClient();
        const auto service = client->GetPrivacysetup();
        ASSERT_TRUE(service);
        EXPECT_EQ(service->GetUri().ToString(), "/privacysetup");
        EXPECT_EQ(ResourceNames(service),
                  (std::vector<std::string>{"privacyGroups", "privacyModes", "storedUserPrivacyGroups"}));
        const auto groups = client->GetPrivacysetupPrivacyGroups();
        ASSERT_TRUE(groups);
        EXPECT_EQ(groups->GetUri().ToString(), "/privacysetup/privacyGroups");
        // A version 5 UUID is computed from its name, so the same path gives the same id on every
        // run and the test can work it out for itself.
        EXPECT_EQ(groups->GetUuid(), ara::rest::Uuid::MakeV5("/privacysetup/privacyGroups"));
        EXPECT_EQ(groups->GetParent(), service);
        ASSERT_TRUE(groups->Refresh());
        // Stops the test on an empty list, because calling front() on one is undefined.
        ASSERT_EQ(groups->GetElements(false).size(), 1u);
        const auto group = std::dynamic_pointer_cast<PrivacyGroupObject>(groups->GetElements(false).front());
        ASSERT_TRUE(group);
        EXPECT_TRUE(group->GetLocationData());

        const auto registries = client->GetServiceRegistries();
        ASSERT_EQ(registries.size(), entry.registries.size());
        for (std::size_t i = 0; i < registries.size(); ++i) {
            const bool held = i == entry.held;
            EXPECT_EQ(registries[i]->GetServices(zorn::Query(), true).size(), held ? 1u : 0u) << i;
            EXPECT_EQ(registries[i]->GetPostAddCallback() != nullptr, held) << i;
            // What the client's streams read is bounded once, for all its
            // registries and what they hold.
            EXPECT_EQ(registries[i]->GetClient()->GetReadBudget(), groups->GetClient()->GetReadBudget()) << i;
        }
    }
}

TEST_F(PrivacysetupModelTest, AServiceThatAppearsLaterIsAdoptedWithItsResources) {
    StartPeer(true);
    // The peer is started only to reserve a port and is then stopped, so the configuration names
    // an endpoint where the peer is not yet serving. The client must still be built without an
    // exception, and its getters return null.
    m_peer.reset();
    WriteClientConfiguration({PeerEndpoint()});
    const auto client = MakeClient();
    EXPECT_FALSE(client->GetPrivacysetup());
    EXPECT_FALSE(client->GetPrivacysetupPrivacyGroups());

    // Serves on the same reserved port, where the client is already looking; StartPeer would
    // reserve a new one. The value false differs from the first peer's true, so the last check
    // shows that the data comes from the restarted peer.
    RestartPeer(false);
    // Only the groups are waited for. The modes and stored groups are checked straight afterwards,
    // so they have to be in place by the time the groups are.
    ASSERT_TRUE(Eventually([&] { return client->GetPrivacysetupPrivacyGroups() != nullptr; }));
    EXPECT_TRUE(client->GetPrivacysetupPrivacyModes());
    EXPECT_TRUE(client->GetPrivacysetupStoredUserPrivacyGroups());
    const auto groups = client->GetPrivacysetupPrivacyGroups();
    ASSERT_TRUE(groups->Refresh());
    ASSERT_EQ(groups->GetElements(false).size(), 1u);
    EXPECT_FALSE(std::dynamic_pointer_cast<PrivacyGroupObject>(groups->GetElements(false).front())->GetLocationData());
}

TEST_F(PrivacysetupModelTest, AServiceThatLeavesHasItsResourcesDeletedAndComesBackWithFreshOnes) {
    StartPeer(true);
    WriteClientConfiguration({PeerEndpoint()});
    const auto client = MakeClient();
    const auto service = client->GetPrivacysetup();
    ASSERT_TRUE(service);
    const auto resources = service->GetResources();
    const auto groups = client->GetPrivacysetupPrivacyGroups();
    pnc::test::Journal removed;
    // A throwing callback of the parent is logged and the others still run.
    service->SetPostRemoveCallback([&](std::shared_ptr<zorn::BaseXObject> object) {
        removed.Add(object->GetName());
        if (object->GetName() == "privacyGroups") {
            throw std::runtime_error("refused");
        }
    });
    // Has to exist before the peer stops, or the message about the throwing callback could be
    // logged before anything captures it.
    ara::log::CaptureSink log;

    m_peer.reset();
    // Four entries are the service itself plus its three resources. The callback throws at the
    // second, so reaching four also shows that the remaining two were still reported.
    ASSERT_TRUE(Eventually([&] { return removed.Entries().size() == 4; }));
    // The library tells the service itself first, then the registry's callback
    // tells it of each resource.
    EXPECT_EQ(removed.Entries(),
              (std::vector<std::string>{"privacysetup", "privacyGroups", "privacyModes", "storedUserPrivacyGroups"}));
    EXPECT_TRUE(log.Contains("PostRemoveCallback throws refused"));
    EXPECT_TRUE(service->IsDeleted());
    EXPECT_TRUE(service->GetResources().empty());
    for (const auto& resource : resources) {
        EXPECT_TRUE(resource->IsNew() && resource->IsDeleted()) << resource->GetName();
    }
    // The client goes on handing out the deleted objects until a new service is adopted, so
    // callers have to look at IsDeleted and not just for null.
    EXPECT_EQ(client->GetPrivacysetup(), service);
    EXPECT_EQ(client->GetPrivacysetupPrivacyGroups(), groups);

    RestartPeer(false);
    // Comparing pointers is reliable here because `service` keeps the old object alive, so a new
    // one cannot reuse its address. The same holds for `groups` below.
    ASSERT_TRUE(Eventually([&] { return client->GetPrivacysetup() != service; }));
    const auto adopted = client->GetPrivacysetup();
    EXPECT_FALSE(adopted->IsDeleted());
    EXPECT_EQ(ResourceNames(adopted),
              (std::vector<std::string>{"privacyGroups", "privacyModes", "storedUserPrivacyGroups"}));
    const auto freshGroups = client->GetPrivacysetupPrivacyGroups();
    ASSERT_NE(freshGroups, groups);
    EXPECT_FALSE(freshGroups->IsDeleted());
    ASSERT_TRUE(freshGroups->Refresh());
    EXPECT_EQ(freshGroups->GetElements(false).size(), 1u);
}

TEST_F(PrivacysetupModelTest, TwoServicesOfThatNameInOneRegistryAreRefused) {
    StartPeer(true);
    // The second service has another URI but the same name, so the lookup by name finds two. It is
    // added before the client is built, so both are there at the first lookup.
    m_peer->Server().Add(std::make_shared<zorn::ServerService>(
        ara::rest::Uuid(), ara::rest::Uri::Builder("/privacysetup2").ToUri(), "privacysetup"));
    WriteClientConfiguration({PeerEndpoint()});
    try {
        MakeClient();
        // FAIL returns from the test and does not throw, so the handler below sees only what
        // MakeClient throws. An exception of another type escapes the handler and fails the test.
        FAIL() << "no exception";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Invalid amount of services found");
    }
}

TEST_F(PrivacysetupModelTest, AConfigurationWithoutRegistriesIsRefused) {
    // Writes `"registries": []`, a well-formed file with an empty list. No peer is started, since
    // the client has no endpoint to contact.
    WriteClientConfiguration({});
    EXPECT_THROW(MakeClient(), std::runtime_error);
}

TEST_F(PrivacysetupModelTest, TheStaticSetUpReachesTheServiceAtItsFixedPathThroughTheConfiguredClient) {
    StartPeer(true);
    WriteClientConfiguration({PeerEndpoint()});
    const auto client = ara::rest::MakeSharedPointer<PrivacysetupClient>(ara::rest::GetDefaultAllocator(),
                                                                         "privacysetup", kModelConfigurationPath);
    client->InitServices("privacysetup", kModelConfigurationPath, false);
    ASSERT_EQ(client->GetServiceRegistries().size(), 1u);
    // The registry reports this fixed address and not PeerEndpoint(). The Refresh below still
    // brings back the peer's one group, which shows that requests go to the configured endpoint.
    EXPECT_EQ(client->GetServiceRegistries().front()->GetUri().ToString(), "http://[::1]:9095/");
    ASSERT_TRUE(client->GetPrivacysetup());
    EXPECT_EQ(client->GetPrivacysetup()->GetUri().ToString(), "/privacysetup");
    const auto groups = client->GetPrivacysetupPrivacyGroups();
    ASSERT_TRUE(groups && groups->Refresh());
    EXPECT_EQ(groups->GetElements(false).size(), 1u);
}

// All three elements share one id, so only the prefix tells their URIs apart: the mode's is
// "/privacysetup/privacyModes/" followed by the id. A URI that is given is kept as it is, even
// though it does not end in the id.
TEST(PrivacysetupModelElementTest, ElementsMadeWithoutAUriGetTheirResourcesPathAndTheirId) {
    const auto id = ara::rest::Uuid::MakeV4();
    struct Case {
        std::shared_ptr<zorn::Element> element;
        std::string prefix;
    };
    const std::vector<Case> cases{
        {PrivacyGroupObject::Make("group", id, ara::rest::Uri()), "/privacysetup/privacyGroups/"},
        {PrivacyModeObject::Make("mode", id, ara::rest::Uri()), "/privacysetup/privacyModes/"},
        {StoredUserPrivacyGroupObject::Make("stored", id, ara::rest::Uri()), "/privacysetup/storedUserPrivacyGroups/"}};
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.element->GetUri().ToString(), entry.prefix + id.ToString());
        EXPECT_EQ(entry.element->GetUuid(), id);
    }
    const auto given = ara::rest::Uri::Builder("/privacysetup/privacyGroups/given").ToUri();
    EXPECT_EQ(PrivacyGroupObject::Make("group", id, given)->GetUri(), given);
}

TEST(PrivacysetupModelElementTest, LocationDataIsFalseWithoutABooleanField) {
    const auto group = PrivacyGroupObject::Make("group", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    EXPECT_FALSE(group->GetLocationData());
    // A string literal converts implicitly to bool in C++, so this also fails if the text were
    // stored as the boolean true. A missing field and a field of another type both read as false.
    group->SetFieldValue("locationData", "true");
    EXPECT_FALSE(group->GetLocationData());
    group->SetFieldValue("locationData", true);
    EXPECT_TRUE(group->GetLocationData());
}

TEST(PrivacysetupModelElementTest, StoredUserPrivacyGroupsRefuseEveryChange) {
    const auto stored = StoredUserPrivacyGroupObject::Make("stored", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    EXPECT_FALSE(stored->SetFieldValue("name", "changed"));
    EXPECT_FALSE(stored->HasField("name"));
    // The callback is given a null transaction, so it has to refuse without reading its argument.
    EXPECT_FALSE(stored->GetPreTransactionCommitCallback()(nullptr));
}

}  // namespace
