/*
 * Checks what subscribers to a running server receive when elements, resources and the service
 * list change. The fixture starts a fresh server for each case; the case opens event streams on
 * it, changes something through the server's objects or over HTTP, and waits for the matching
 * event. Waiting for the snapshot comes before the change: it shows that the subscription stands,
 * so that what follows arrives as an event of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/zorn/support/EventStreamReader.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/platform/zorn/support/WaitUntil.h"

namespace {

using zorn::test::EventStreamReader;
using zorn::test::GarageServer;
using pnc::test::ScratchEtcDir;
using zorn::test::WaitUntil;

// Counts in a copy of the events, so begin and end belong to one sequence even if more events
// arrive meanwhile.
std::size_t CountOf(const EventStreamReader& reader, const std::string& type) {
    const auto events = reader.Events();
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [&](const auto& event) { return event.type == type; }));
}

class SubscriptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before the server is made, so its settings are in place by then. Port 0 leaves
        // the choice of a free port to the system, which is why Subscribe asks the started server
        // for it.
        m_etc.Write("garage_conf.json", R"({"port": 0, "threads": 8, "maxSubscriptions": 3, "heartbeatMs": 50})");
        m_garage = std::make_unique<GarageServer>();
        m_garage->Start();
    }

    std::unique_ptr<EventStreamReader> Subscribe(const std::string& path) {
        return std::make_unique<EventStreamReader>("127.0.0.1", m_garage->Port(), path);
    }

    // Declared before the server and so destroyed after it: the directory outlasts the server that
    // was set up from it.
    ScratchEtcDir m_etc;
    std::unique_ptr<GarageServer> m_garage;
};

TEST_F(SubscriptionTest, ElementSubscriberSeesFieldChangesNotifyUpdatesAndRemoval) {
    const auto door = m_garage->AddDoor("front", "Front door");
    const std::string path = door->GetUri().ToString();
    const auto reader = Subscribe(path);
    ASSERT_TRUE(reader->WaitFor("snapshot", "\"label\":\"Front door\""));
    EXPECT_EQ(reader->Status(), 200);

    door->SetFieldValue("state", "open");
    ASSERT_TRUE(reader->WaitFor("update", "\"state\":\"open\""));

    // Notify changes no field, so its update is told by the count and not by its text. The count
    // is taken before the call; taken after it, it might already include the update, and the wait
    // would fail.
    const std::size_t updates = CountOf(*reader, "update");
    EXPECT_TRUE(m_garage->Server().Notify(door, 0));
    EXPECT_TRUE(WaitUntil([&] { return CountOf(*reader, "update") > updates; }));
    EXPECT_FALSE(m_garage->Server().Notify(door, 1));

    const auto http = m_garage->Http();
    ASSERT_EQ(http->Post(path.c_str(), R"({"state":"ajar"})", "application/json")->status, 200);
    ASSERT_TRUE(reader->WaitFor("update", "\"state\":\"ajar\""));

    ASSERT_EQ(http->Delete(path.c_str())->status, 204);
    ASSERT_TRUE(reader->WaitFor("delete", door->GetUuid().ToString()));
    // Removing the element ends its own stream; a resource's stream stays open when one of its
    // elements goes.
    EXPECT_TRUE(WaitUntil([&] { return reader->Ended(); }));
}

TEST_F(SubscriptionTest, ResourceSubscriberSeesAdditionsUpdatesAndRemovals) {
    const auto reader = Subscribe("/garage/doors");
    ASSERT_TRUE(reader->WaitFor("snapshot", "\"elements\":[]"));
    const auto http = m_garage->Http();
    const auto created = http->Post("/garage/doors", R"({"label":"Side door"})", "application/json");
    ASSERT_EQ(created->status, 201);
    ASSERT_TRUE(reader->WaitFor("add", "\"label\":\"Side door\""));

    // The snapshot showed no elements, so the front one is the door just posted.
    const auto door = m_garage->Doors()->GetElements().front();
    door->SetName("side");
    ASSERT_TRUE(reader->WaitFor("update", "\"name\":\"side\""));
    ASSERT_TRUE(m_garage->Doors()->Remove(door->GetUuid()));
    ASSERT_TRUE(reader->WaitFor("delete", door->GetUuid().ToString()));
    EXPECT_FALSE(reader->Ended());
}

TEST_F(SubscriptionTest, ServiceListSubscriberSeesNewServices) {
    const auto reader = Subscribe("/");
    ASSERT_TRUE(reader->WaitFor("snapshot", "\"uri\":\"/garage\""));
    const auto workshop = std::make_shared<zorn::ServerService>(
        ara::rest::Uuid(), ara::rest::Uri::Builder("/workshop").ToUri(), "workshop");
    ASSERT_TRUE(m_garage->Server().Add(workshop));
    ASSERT_TRUE(reader->WaitFor("add", "\"name\":\"workshop\""));
}

TEST_F(SubscriptionTest, StreamsAreCappedRefusedByPreGetAndEndedByStop) {
    const auto lamp = m_garage->AddLamp("ceiling", "white");
    // Returning false refuses the subscription with the status set here. The refused stream takes
    // no place under the cap of 3, as three more are accepted below.
    lamp->SetPreGetCallback([](std::shared_ptr<zorn::BaseXObject>, zorn::ServerReply& reply) {
        reply.GetHeader().SetStatus(403);
        return false;
    });
    const auto refused = Subscribe(lamp->GetUri().ToString());
    EXPECT_TRUE(WaitUntil([&] { return refused->Ended(); }));
    EXPECT_EQ(refused->Status(), 403);

    std::vector<std::unique_ptr<EventStreamReader>> readers;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(Subscribe("/garage/lamps"));
        // Each stream has its snapshot before the next one is opened, so all three places are
        // taken when the fourth asks and gets 503.
        ASSERT_TRUE(readers.back()->WaitFor("snapshot", "ceiling"));
    }
    const auto beyondCap = Subscribe("/garage/lamps");
    EXPECT_TRUE(WaitUntil([&] { return beyondCap->Ended(); }));
    EXPECT_EQ(beyondCap->Status(), 503);
    // The cap counts streams only: a plain GET of the same path is still answered.
    EXPECT_EQ(m_garage->Http()->Get("/garage/lamps")->status, 200);

    m_garage->Server().Stop();
    for (const auto& reader : readers) {
        EXPECT_TRUE(WaitUntil([&] { return reader->Ended(); }));
    }
}

}  // namespace
