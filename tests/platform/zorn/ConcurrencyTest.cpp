#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/platform/zorn/support/EventStreamReader.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/platform/zorn/support/ScratchEtcDir.h"
#include "tests/platform/zorn/support/WaitUntil.h"

namespace {

using zorn::test::EventStreamReader;
using zorn::test::GarageServer;
using zorn::test::ScratchEtcDir;
using zorn::test::WaitUntil;

constexpr int kClients = 8;
constexpr int kRounds = 10;

TEST(Concurrency, ManyClientsProgramWritesAndSubscribersAtOnce) {
    ScratchEtcDir etc;
    etc.Write("garage_conf.json", R"({"port": 0, "threads": 16, "maxSubscriptions": 4, "heartbeatMs": 20})");
    GarageServer garage;
    garage.Start();

    // Every accepted update of the shared door counts itself in the update's
    // transaction; updates of one element run one at a time, so no count is
    // lost.
    const auto shared = garage.AddDoor("shared", "Shared door");
    shared->SetFieldValue("updates", 0);
    const auto generatedCheck = shared->GetPreUpdateCallback();
    shared->SetPreUpdateCallback([generatedCheck](std::shared_ptr<zorn::BaseXObject> object,
                                                  const ara::rest::ogm::Object& body, zorn::ServerReply& reply) {
        if (!generatedCheck(object, body, reply)) {
            return false;
        }
        const auto updates = object->GetFieldValue<ara::rest::ogm::Int>("updates").value_or(-1000);
        object->SetFieldValue("updates", updates + 1);
        return true;
    });
    const std::string sharedPath = shared->GetUri().ToString();
    const EventStreamReader doorsReader("127.0.0.1", garage.Port(), "/garage/doors");
    const EventStreamReader sharedReader("127.0.0.1", garage.Port(), sharedPath);
    ASSERT_TRUE(doorsReader.WaitFor("snapshot", "Shared door"));

    std::atomic<int> failures{0};
    std::atomic<bool> clientsDone{false};
    std::thread program([&] {
        int round = 0;
        while (!clientsDone) {
            shared->SetFieldValue("label", "Program " + std::to_string(round++ % 3));
            garage.Server().Notify(shared, 0);
            const auto lamp = garage.AddLamp("lamp", "white");
            garage.Lamps()->Remove(lamp->GetUuid());
        }
    });
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const auto http = garage.Http();
            const auto expect = [&](const httplib::Result& result, int status) {
                if (!result || result->status != status) {
                    ++failures;
                }
            };
            for (int round = 0; round < kRounds; ++round) {
                const auto created = http->Post(
                    "/garage/doors", nlohmann::json{{"label", "Door " + std::to_string(c)}}.dump(), "application/json");
                expect(created, 201);
                if (!created || created->status != 201) {
                    continue;
                }
                const std::string path = nlohmann::json::parse(created->body)["uri"];
                expect(http->Post(path.c_str(), R"({"state":"open"})", "application/json"), 200);
                expect(http->Post(sharedPath.c_str(), round % 2 ? R"({"state":"open"})" : R"({"state":"ajar"})",
                                  "application/json"),
                       200);
                expect(http->Post(sharedPath.c_str(), R"({"state":"broken"})", "application/json"), 400);
                expect(http->Get(path.c_str()), 200);
                expect(http->Get("/garage/doors"), 200);
                expect(http->Delete(path.c_str()), 204);
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    clientsDone = true;
    program.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(shared->GetFieldValue<ara::rest::ogm::Int>("updates"), kClients * kRounds);
    EXPECT_EQ(garage.Doors()->GetElements().size(), 1u);
    EXPECT_TRUE(garage.Lamps()->GetElements().empty());
    EXPECT_TRUE(sharedReader.WaitFor("update", "\"updates\":" + std::to_string(kClients * kRounds)));
    EXPECT_FALSE(sharedReader.Ended());
    EXPECT_FALSE(doorsReader.Ended());
}

}  // namespace
