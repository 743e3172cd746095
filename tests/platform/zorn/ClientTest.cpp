/*
 * Runs a zorn client against a garage server in the same process, over real connections on one
 * port, and checks that the client's copies follow the server's objects. The fixture starts the
 * server and writes the client's configuration from it, so a client can only be made after that. A
 * test then looks up the service, hangs a lamps resource under it, and refreshes or subscribes.
 * Subscriptions report from threads of the library, so callbacks write to a Recorder or under a
 * mutex, and the tests wait for entries instead of assuming when they arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/zorn/client/Client.h"
#include "platform/zorn/client/Subscription.h"
#include "tests/common/Journal.h"
#include "tests/platform/zorn/support/EventStreamReader.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/platform/zorn/support/WaitUntil.h"

namespace {

using ara::rest::SubscriptionState;
using zorn::test::EventStreamReader;
using zorn::test::GarageServer;
using pnc::test::ReservedPort;
using pnc::test::ScratchEtcDir;
using zorn::test::WaitUntil;

// What a generated client model adds: its own service and resource classes.
class GarageService : public zorn::Service {
public:
    using zorn::Service::Service;
};

// The client's side of the lamps. A version 5 UUID is computed from its name, so every instance
// made for this path has the same one.
class LampResource : public zorn::Resource {
public:
    explicit LampResource(const std::shared_ptr<ara::rest::Client>& client)
        : Resource(client, ara::rest::Uuid::MakeV5("/garage/lamps"), ara::rest::Uri::Builder("/garage/lamps").ToUri(),
                   "lamps") {}

    // Called by the library for an element it has no copy of yet. The element is made without a
    // client; the tests subscribe to it only once the resource holds it.
    std::shared_ptr<zorn::Element> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                               std::string name) override {
        ++made;
        return std::make_shared<zorn::Element>(nullptr, uuid, uri, std::move(name));
    }

    // Atomic because elements can be made on a stream's thread as well as in a Refresh on the
    // test's own.
    std::atomic<int> made{0};
};

class GarageClient : public zorn::Client {
public:
    using zorn::Client::Client;

    // Picks the class of a service by its name: "garage" becomes a GarageService, any other name
    // is left to the base class. FindLamps and the registry test check the outcome with a cast.
    std::shared_ptr<zorn::Service> MakeService(const std::shared_ptr<ara::rest::Client>& client,
                                               const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                               std::string name) override {
        if (name == "garage") {
            return std::make_shared<GarageService>(client, uuid, uri, std::move(name));
        }
        return zorn::Client::MakeService(client, uuid, uri, std::move(name));
    }
};

// Records what the library reports, from its threads.
class Recorder : public pnc::test::Journal {
public:
    // Counts the entries since the recorder was made, not since this call: to wait for a second
    // "kSubscribed", ask for 2 even if the first is long there. More entries than asked for also
    // pass, so a test that needs an exact number has to count again. Returns false when WaitUntil
    // gives up.
    bool WaitFor(const std::string& entry, long times = 1) const {
        return WaitUntil([&] {
            const auto entries = Entries();
            return std::count(entries.begin(), entries.end(), entry) >= times;
        });
    }
};

const char* StateName(SubscriptionState state) {
    switch (state) {
        case SubscriptionState::kSubscribed:
            return "kSubscribed";
        case SubscriptionState::kCanceled:
            return "kCanceled";
        case SubscriptionState::kResubscribe:
            return "kResubscribe";
        case SubscriptionState::kInvalid:
            return "kInvalid";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

class ClientTest : public ::testing::Test {
protected:
    // Tests stop the server and start it again on the same port, or expect
    // nothing to answer there: a reserved port, which no other test takes in
    // between.
    void SetUp() override { StartServer(m_port.Number()); }

    // `prepare` runs before the server takes connections; `settings` are
    // further members of its configuration.
    void StartServer(int port, const std::function<void(GarageServer&)>& prepare = nullptr,
                     const std::string& settings = "") {
        // The further settings go right before the closing brace and so have to begin with a
        // comma: `, "maxSubscriptions": 1` becomes the third member after port and heartbeatMs.
        m_etc.Write("garage_conf.json",
                    R"({"port": )" + std::to_string(port) + R"(, "heartbeatMs": 100)" + settings + "}");
        // The new server is built before the assignment destroys an old one, so a test that starts
        // again on the same port resets m_garage first.
        m_garage = std::make_unique<GarageServer>();
        if (prepare) {
            prepare(*m_garage);
        }
        m_garage->Start();
        // Written after the start, from the port the server really has. The short reconnect
        // interval lets a lost stream come back within a test's waiting time.
        m_etc.Write("garage_client_conf.json", R"({"registries": ["http://127.0.0.1:)" +
                                                   std::to_string(m_garage->Port()) +
                                                   R"("], "requestTimeoutMs": 10000, "streamTimeoutMs": 10000,
                                                   "reconnectIntervalMs": 50})");
    }

    // Reads the file that StartServer writes last, so a server must have been started before,
    // though it need not be running still.
    std::shared_ptr<GarageClient> MakeClient() {
        auto client =
            std::make_shared<GarageClient>("garage", "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/garage_client_conf.json");
        client->Initialize();
        return client;
    }

    // The garage service of the client's registry with its lamps resource.
    std::shared_ptr<LampResource> FindLamps(const std::shared_ptr<GarageClient>& client) {
        const auto registry = client->GetServiceRegistries().front();
        const auto services = registry->GetServices(zorn::Query().FilterByName("garage"), false);
        // EXPECT and a null result instead of ASSERT, which works only in functions that return
        // void. Callers therefore assert the result before they use it.
        EXPECT_EQ(services.size(), 1u);
        if (services.empty()) {
            return nullptr;
        }
        EXPECT_NE(std::dynamic_pointer_cast<GarageService>(services.front()), nullptr);
        // Puts the service into the client's tree, and the lamps below it, so that the recursive
        // searches from the client can reach the elements.
        registry->Add(services.front());
        auto lamps = std::make_shared<LampResource>(services.front()->GetClient());
        services.front()->Add(lamps);
        return lamps;
    }

    // Destroyed in reverse order: the server first, then the reservation of its port, and the
    // folder with the configurations last.
    ScratchEtcDir m_etc;
    ReservedPort m_port;
    std::unique_ptr<GarageServer> m_garage;
};

TEST_F(ClientTest, RegistryFindsTheServiceAndRefreshFollowsTheElements) {
    const auto ceiling = m_garage->AddLamp("ceiling", "white");
    m_garage->AddLamp("desk", "red");
    const auto client = MakeClient();
    ASSERT_EQ(client->GetSize(), 1u);
    const auto lamps = FindLamps(client);
    ASSERT_TRUE(lamps);
    Recorder recorded;
    lamps->SetPostAddCallback(
        [&](std::shared_ptr<zorn::BaseXObject> object) { recorded.Add("add " + object->GetName()); });
    lamps->SetPostRemoveCallback(
        [&](std::shared_ptr<zorn::BaseXObject> object) { recorded.Add("remove " + object->GetName()); });

    ASSERT_TRUE(lamps->Refresh());
    auto elements = lamps->GetElements(false);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(lamps->made, 2);
    EXPECT_EQ(elements[0]->GetName(), "ceiling");
    EXPECT_EQ(elements[0]->GetUri().ToString(), ceiling->GetUri().ToString());
    EXPECT_EQ(elements[0]->GetFieldText("color"), "white");
    EXPECT_EQ(elements[0]->GetFieldValue<ara::rest::ogm::Bool>("on"), false);
    // Here no value at all is expected, since the colour is text and not a Bool; the line before
    // expects a value that is false.
    EXPECT_FALSE(elements[0]->GetFieldValue<ara::rest::ogm::Bool>("color"));
    // The search has to hand out the very object the resource holds, not an equal one.
    EXPECT_EQ(client->FindByUuidRecursive(ceiling->GetUuid().ToString()), elements[0]);
    EXPECT_EQ(client->FindByUriRecursive(ceiling->GetUri()), elements[0]);

    // Three changes for one Refresh: a new value for ceiling, a new lamp, and the removal of desk,
    // which is elements[1] of the client's copies and has the same UUID on the server.
    ceiling->SetFieldValue("on", true);
    m_garage->AddLamp("door", "green");
    ASSERT_TRUE(m_garage->Lamps()->Remove(elements[1]->GetUuid()));
    ASSERT_TRUE(lamps->Refresh());
    elements = lamps->GetElements(false);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0]->GetFieldValue<ara::rest::ogm::Bool>("on"), true);
    EXPECT_EQ(elements[1]->GetName(), "door");
    // Ceiling is not added a second time, as its copy is updated in place, and the new lamp is
    // reported before the one that went.
    EXPECT_EQ(recorded.Entries(), (std::vector<std::string>{"add ceiling", "add desk", "add door", "remove desk"}));

    // Without a server the Refresh fails and leaves the copies as they were, instead of taking the
    // silence for an empty list.
    m_garage->Server().Stop();
    EXPECT_FALSE(lamps->Refresh());
    EXPECT_EQ(lamps->GetElements(false).size(), 2u);
}

TEST_F(ClientTest, ElementSubscriptionFollowsTheServerAcrossARestart) {
    const int port = m_port.Number();
    // Chosen here so that the server started later can offer a lamp with the same UUID, which is
    // how the subscription finds it again.
    const auto lampId = ara::rest::Uuid::MakeV4();
    const auto lamp = m_garage->AddLamp("ceiling", "white", lampId);
    const auto client = MakeClient();
    const auto lamps = FindLamps(client);
    ASSERT_TRUE(lamps && lamps->Refresh());
    const auto copy = lamps->GetElements(false).front();

    Recorder recorded;
    // Set before Subscribe, or the first "kSubscribed" would be missed. The check inside shows
    // that the subscription already has the new state when the callback runs.
    copy->SetSubscriptionStateCallback([&](std::shared_ptr<zorn::Subscription> subscription, SubscriptionState state) {
        recorded.Add(StateName(state));
        EXPECT_EQ(subscription->GetSubscriptionState(), state);
    });
    copy->SetPostUpdateCallback([&](std::shared_ptr<zorn::BaseXObject> object) {
        const auto on = object->GetFieldValue<ara::rest::ogm::Bool>("on");
        // A lamp without a value for "on" is recorded as false too.
        recorded.Add(object->GetFieldText("color") + " on=" + (on && *on ? "true" : "false"));
    });
    const auto subscription = copy->Subscribe(false, ara::rest::EventPolicy::kTriggeredAndPeriodic, 2000000);
    ASSERT_TRUE(subscription);
    EXPECT_EQ(subscription->GetSubscriptionState(), SubscriptionState::kSubscribed);
    EXPECT_EQ(subscription->GetEventPolicy(), ara::rest::EventPolicy::kTriggeredAndPeriodic);
    // A second Subscribe on the same element gives back the subscription it has, although other
    // settings are asked for.
    EXPECT_EQ(copy->Subscribe(false, ara::rest::EventPolicy::kTriggered, 0), subscription);

    lamp->SetFieldValue("on", true);
    ASSERT_TRUE(recorded.WaitFor("white on=true"));
    EXPECT_EQ(copy->GetFieldValue<ara::rest::ogm::Bool>("on"), true);

    // Destroying the server ends the stream. The subscription turns invalid but is kept, and goes
    // on trying to connect.
    m_garage.reset();
    ASSERT_TRUE(recorded.WaitFor("kInvalid"));
    EXPECT_EQ(subscription->GetSubscriptionState(), SubscriptionState::kInvalid);

    // The lamp is back before the server takes connections: the client tries again every 50 ms, and
    // a try that found no lamp would be refused (404), which ends the subscription.
    StartServer(port, [&](GarageServer& garage) { garage.AddLamp("ceiling", "blue", lampId); });
    // The stream hands its first event on before it counts as open again.
    ASSERT_TRUE(recorded.WaitFor("kSubscribed", 2));
    EXPECT_EQ(subscription->GetSubscriptionState(), SubscriptionState::kSubscribed);
    const auto entries = recorded.Entries();
    // The wait above is content with two or more; this makes sure there was no third.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "kSubscribed"), 2);
    EXPECT_EQ(entries.front(), "kSubscribed");
    // The lamp is white before the restart and blue after it, so this entry can only come from the
    // new server.
    const auto snapshot = std::find(entries.begin(), entries.end(), "blue on=false");
    // The search starts at the second entry to step over the first "kSubscribed", found at 0. If
    // the snapshot is missing, its position is the end of the list and the comparison fails.
    EXPECT_LT(snapshot - entries.begin(), std::find(entries.begin() + 1, entries.end(), "kSubscribed") - entries.begin())
        << "the snapshot after the restart is handed on before the stream counts as open";

    // The cancellation is recorded by the time Unsubscribe returns, so no wait is needed. A second
    // call finds nothing to end and returns false.
    EXPECT_TRUE(copy->Unsubscribe());
    EXPECT_EQ(subscription->GetSubscriptionState(), SubscriptionState::kCanceled);
    EXPECT_EQ(recorded.Entries().back(), "kCanceled");
    EXPECT_FALSE(copy->Unsubscribe());
}

TEST_F(ClientTest, SubscriptionOfAnElementTheServerDoesNotHaveIsRefused) {
    m_garage->AddLamp("ceiling", "white");
    const auto client = MakeClient();
    const auto lamps = FindLamps(client);
    ASSERT_TRUE(lamps && lamps->Refresh());
    const auto copy = lamps->GetElements(false).front();
    // Removed on the server only: the client still has its copy, and learns of the loss when it
    // subscribes.
    ASSERT_TRUE(m_garage->Lamps()->Remove(copy->GetUuid()));
    EXPECT_FALSE(copy->Subscribe(false, ara::rest::EventPolicy::kTriggered, 0));
    // Has neither a client nor a parent, so there is nothing to send the subscription through.
    const auto orphan = std::make_shared<zorn::Element>(nullptr, ara::rest::Uuid::MakeV4(),
                                                        ara::rest::Uri::Builder("/garage/lamps/x").ToUri(), "x");
    EXPECT_FALSE(orphan->Subscribe(false, ara::rest::EventPolicy::kTriggered, 0));
}

TEST_F(ClientTest, ResourceSubscriptionBringsNewAndRemovedElements) {
    const auto client = MakeClient();
    const auto lamps = FindLamps(client);
    ASSERT_TRUE(lamps);
    Recorder recorded;
    lamps->SetPostAddCallback(
        [&](std::shared_ptr<zorn::BaseXObject> object) { recorded.Add("add " + object->GetName()); });
    lamps->SetPostRemoveCallback(
        [&](std::shared_ptr<zorn::BaseXObject> object) { recorded.Add("remove " + object->GetName()); });
    // No Refresh in this test: whatever the resource comes to hold was brought by the stream.
    const auto subscription = lamps->Subscribe(false, ara::rest::EventPolicy::kTriggered, 0);
    ASSERT_TRUE(subscription);
    const auto lamp = m_garage->AddLamp("porch", "yellow");
    ASSERT_TRUE(recorded.WaitFor("add porch"));
    ASSERT_EQ(lamps->GetElements(false).size(), 1u);
    lamp->SetFieldValue("color", "orange");
    // Polled, as no update callback is set here. The list is not empty meanwhile, since the lamp
    // is removed only afterwards.
    ASSERT_TRUE(WaitUntil([&] { return lamps->GetElements(false).front()->GetFieldText("color") == "orange"; }));
    m_garage->Lamps()->Remove(lamp->GetUuid());
    ASSERT_TRUE(recorded.WaitFor("remove porch"));
    EXPECT_TRUE(lamps->GetElements(false).empty());
    EXPECT_TRUE(lamps->Unsubscribe());
}

// An object whose last handle goes while its stream's thread runs one of
// its callbacks is destroyed on that thread, which cannot wait for itself:
// the stream still ends there, its connection with it, and the server's only
// place for a stream goes to the next one.
TEST_F(ClientTest, AStreamWhoseObjectGoesInItsOwnCallbackEndsItsConnection) {
    // The server of SetUp has to give up the port before one with a single place for streams can
    // take it.
    m_garage.reset();
    StartServer(m_port.Number(), nullptr, R"(, "maxSubscriptions": 1)");
    const auto client = MakeClient();
    const auto services =
        client->GetServiceRegistries().front()->GetServices(zorn::Query().FilterByName("garage"), false);
    ASSERT_EQ(services.size(), 1u);
    std::mutex mutex;
    // Not added to the service, unlike in FindLamps, so that the tree holds no further handle and
    // the reset in the callback drops the test's last one.
    auto lamps = std::make_shared<LampResource>(services.front()->GetClient());
    lamps->SetPostAddCallback([&](std::shared_ptr<zorn::BaseXObject>) {
        // The handle is reset on the stream's thread while the test's thread looks at it below, so
        // both take the mutex.
        const std::lock_guard<std::mutex> lock(mutex);
        lamps.reset();
    });
    ASSERT_TRUE(lamps->Subscribe(false, ara::rest::EventPolicy::kTriggered, 0));
    m_garage->AddLamp("porch", "yellow");
    ASSERT_TRUE(WaitUntil([&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return !lamps;
    }));
    EXPECT_TRUE(WaitUntil([&] {
        // Each try ends with the stream's first event, or with its refusal.
        const EventStreamReader next("127.0.0.1", m_garage->Port(), "/garage/lamps");
        // A refused reader ends without an event, so the outer wait opens another until the place
        // is free. Only a stream that brought an event and is still open counts.
        return WaitUntil([&] { return next.Ended() || !next.Events().empty(); }) && !next.Ended();
    })) << "the stream of the object that went holds the server's only place";
}

TEST_F(ClientTest, RegistrySubscriptionSeesTheServiceLeaveAndComeBack) {
    const int port = m_port.Number();
    const auto client = MakeClient();
    const auto registry = client->GetServiceRegistries().front();
    Recorder recorded;
    std::mutex servicesMutex;
    // Holding the handles keeps the first service alive after its removal, so the second cannot
    // get the same address and comparing the pointers means something.
    std::vector<std::shared_ptr<zorn::BaseXObject>> added;
    registry->SetPostAddCallback([&](std::shared_ptr<zorn::BaseXObject> object) {
        {
            // The object is stored before the entry is recorded: whoever has waited for "add
            // garage" finds it in the list.
            std::lock_guard<std::mutex> lock(servicesMutex);
            added.push_back(object);
        }
        recorded.Add("add " + object->GetName());
    });
    registry->SetPostRemoveCallback([&](std::shared_ptr<zorn::BaseXObject> object) {
        recorded.Add(std::string("remove ") + object->GetName() + (object->IsDeleted() ? " deleted" : ""));
    });
    const auto subscription = registry->Subscribe(zorn::Query().FilterByName({"garage"}), false,
                                                  ara::rest::EventPolicy::kTriggered, 500000, "");
    ASSERT_TRUE(subscription);
    // The stream's thread calls the callbacks above until the subscription
    // ends, and may hold the registry a moment past the test's own handles:
    // it ends, joined, before what the callbacks write to goes.
    struct Unsubscribing {
        const std::shared_ptr<zorn::ServiceRegistry>& registry;
        // Runs as well when an ASSERT leaves the test early.
        ~Unsubscribing() { registry->Unsubscribe(); }
    } const unsubscribing{registry};
    ASSERT_TRUE(recorded.WaitFor("add garage"));
    // A service the filter leaves out; the last check makes sure the subscription never reported
    // it.
    m_garage->Server().Add(std::make_shared<zorn::ServerService>(
        ara::rest::Uuid(), ara::rest::Uri::Builder("/workshop").ToUri(), "workshop"));

    m_garage.reset();
    ASSERT_TRUE(recorded.WaitFor("remove garage deleted"));
    StartServer(port);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(servicesMutex);
        return added.size() == 2;
    }));
    // Declared after the unsubscribing object and so released before it: the stream's thread,
    // which may be waiting for this mutex in the add callback, can finish and be joined.
    std::lock_guard<std::mutex> lock(servicesMutex);
    EXPECT_NE(added[0], added[1]);
    EXPECT_NE(std::dynamic_pointer_cast<GarageService>(added[1]), nullptr);
    // Added twice and removed once, the garage is there a single time.
    EXPECT_EQ(registry->GetServices(zorn::Query(), true).size(), 1u);
    const auto entries = recorded.Entries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "add workshop"), 0);
}

}  // namespace
