/*
 * Client threads, a program thread and event stream readers work on one garage server in the same
 * process at the same time, and exact totals show whether anything was lost, mixed up or blocked.
 * Each load test installs its callbacks and opens its streams first, starts the threads next, and
 * joins them before it compares totals. Worker threads report through atomic counters that are
 * checked after the joins. The last test turns this round: under ThreadSanitizer it provokes a
 * data race in a callback and expects the process to die of it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/platform/zorn/support/EventStreamReader.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/platform/zorn/support/TestHttpClient.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/platform/zorn/support/WaitUntil.h"

namespace {

using zorn::test::EventStreamReader;
using zorn::test::GarageServer;
using zorn::test::TestHttpClient;
using pnc::test::ScratchEtcDir;
using zorn::test::WaitUntil;

// Both load tests use the product of these two as an exact expected total: 8 clients times 10
// rounds gives 80.
constexpr int kClients = 8;
constexpr int kRounds = 10;

TEST(Concurrency, ManyClientsProgramWritesAndSubscribersAtOnce) {
    ScratchEtcDir etc;
    // Port 0 lets the system choose a free port, so the readers must ask garage.Port() after the
    // start. The two streams opened below stay within the four subscriptions allowed.
    etc.Write("garage_conf.json", R"({"port": 0, "threads": 16, "maxSubscriptions": 4, "heartbeatMs": 20})");
    GarageServer garage;
    garage.Start();

    // Every accepted update of the shared door counts itself in the update's
    // transaction; updates of one element run one at a time, so no count is
    // lost.
    const auto shared = garage.AddDoor("shared", "Shared door");
    // The counter has to exist before the first update. If it were missing, value_or(-1000) in the
    // callback would start the count at -999, and 80 updates could not bring it to 80.
    shared->SetFieldValue("updates", 0);
    // Setting a callback replaces the present one, so the generated check is fetched first and
    // called from the new callback. Without it the update to "broken" would no longer be refused.
    const auto generatedCheck = shared->GetPreUpdateCallback();
    shared->SetPreUpdateCallback([generatedCheck](std::shared_ptr<zorn::BaseXObject> object,
                                                  const ara::rest::ogm::Object& body, zorn::ServerReply& reply) {
        // A refused update leaves before the count. Each round sends the shared door one valid and
        // one invalid update, so it adds one, not two.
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
    // The doors stream must be open before the load begins. A failed assertion leaves the test
    // here, while no thread is running yet that would need a join.
    ASSERT_TRUE(doorsReader.WaitFor("snapshot", "Shared door"));

    std::atomic<int> failures{0};
    std::atomic<bool> clientsDone{false};
    // Runs for as long as the clients do, so that direct writes, notifications and lamp changes
    // overlap their requests. The final count of 80 also requires that SetFieldValue does not pass
    // through the counting callback.
    std::thread program([&] {
        int round = 0;
        while (!clientsDone) {
            shared->SetFieldValue("label", "Program " + std::to_string(round++ % 3));
            garage.Server().Notify(shared, 0);
            // The lamp is added and removed in the same pass, and the flag is read only between
            // passes. The thread therefore cannot stop with a lamp left over, which the check for
            // an empty lamp collection relies on.
            const auto lamp = garage.AddLamp("lamp", "white");
            garage.Lamps()->Remove(lamp->GetUuid());
            // Paced, so that the clients' requests get the processor too.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // The client number is captured by value because the loop goes on changing it. Everything
        // else is captured by reference and stays alive until the joins below.
        clients.emplace_back([&, c] {
            const auto http = garage.Http();
            // A request that got no answer counts as a failure just like a wrong status, and the
            // result is tested before it is dereferenced.
            const auto expect = [&](const TestHttpClient::Result& result, int status) {
                if (!result || result->status != status) {
                    ++failures;
                }
            };
            for (int round = 0; round < kRounds; ++round) {
                const auto created = http->Post(
                    "/garage/doors", nlohmann::json{{"label", "Door " + std::to_string(c)}}.dump(), "application/json");
                expect(created, 201);
                // The failure is already counted, and without a created door there is no path for
                // the rest of the round. The skipped round also leaves the shared door's count one
                // short.
                if (!created || created->status != 201) {
                    continue;
                }
                const std::string path = nlohmann::json::parse(created->body)["uri"];
                expect(http->Post(path.c_str(), R"({"state":"open"})", "application/json"), 200);
                // This is the one update per round that the shared door counts. Even rounds send
                // "ajar" and odd rounds "open", so a client's successive updates differ.
                expect(http->Post(sharedPath.c_str(), round % 2 ? R"({"state":"open"})" : R"({"state":"ajar"})",
                                  "application/json"),
                       200);
                // Refused by the generated check, so it must neither change the shared door nor
                // raise its count.
                expect(http->Post(sharedPath.c_str(), R"({"state":"broken"})", "application/json"), 400);
                expect(http->Get(path.c_str()), 200);
                expect(http->Get("/garage/doors"), 200);
                // Each round removes the door it created, which is why only the shared door
                // remains at the end.
                expect(http->Delete(path.c_str()), 204);
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    // The flag is set after the clients are joined, so the program thread competes with them to
    // the last request. Joining the program thread before setting it would wait forever.
    clientsDone = true;
    program.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(shared->GetFieldValue<ara::rest::ogm::Int>("updates"), kClients * kRounds);
    EXPECT_EQ(garage.Doors()->GetElements().size(), 1u);
    EXPECT_TRUE(garage.Lamps()->GetElements().empty());
    // The stream has to deliver the final state too: an update event with the count at 80 must
    // arrive, not just the stored value be right.
    EXPECT_TRUE(sharedReader.WaitFor("update", "\"updates\":" + std::to_string(kClients * kRounds)));
    EXPECT_FALSE(sharedReader.Ended());
    EXPECT_FALSE(doorsReader.Ended());
}

// An element whose graph embeds another element's, under a lock of the
// program, as the generated status element does.
class Summary : public zorn::ServerElement {
public:
    // The mutex is kept by reference because it must be the very one the program thread locks. The
    // fixed path is the one the reader and the clients ask for.
    Summary(std::shared_ptr<zorn::ServerElement> shown, std::mutex& programLock)
        : ServerElement(ara::rest::Uuid::MakeV4(), ara::rest::Uri::Builder("/garage/lamps/summary").ToUri(), "summary"),
          m_shown(std::move(shown)),
          m_programLock(programLock) {}

    ara::rest::ogm::Object ToOGM() const override {
        // The element's own graph is built before the lock is taken; the lock covers the embedded
        // one. The mutex is not recursive, so a thread that already holds it must not serialise
        // the summary.
        auto graph = ServerElement::ToOGM();
        std::lock_guard<std::mutex> lock(m_programLock);
        graph.Set("shown", m_shown->ToOGM());
        return graph;
    }

private:
    std::shared_ptr<zorn::ServerElement> m_shown;
    std::mutex& m_programLock;
};

TEST(Concurrency, CreationsRunOneAtATimeAndCallbacksMayCallBackIntoTheModel) {
    ScratchEtcDir etc;
    etc.Write("garage_conf.json", R"({"port": 0, "threads": 16, "heartbeatMs": 20})");
    GarageServer garage;
    garage.Start();

    // The pre-add check hands the post-add callback of the same creation a
    // value through a plain member, as the contract handler does.
    std::string handedOver;
    std::atomic<int> mixedUp{0};
    const auto generatedCheck = garage.Doors()->GetPreAddCallback();
    garage.Doors()->SetPreAddCallback([&, generatedCheck](std::shared_ptr<zorn::BaseXObject> element,
                                                          const ara::rest::ogm::Object& body,
                                                          zorn::ServerReply& reply) {
        if (!generatedCheck(element, body, reply)) {
            return false;
        }
        // Labels are unique, so overlapping creations show up. If "Door 5.0" were checked between
        // the check of "Door 3.0" and its post-add callback, that callback would find the wrong
        // label and count a mix-up.
        handedOver = element->GetFieldText("label");
        return true;
    });
    garage.Doors()->SetPostAddCallback([&](std::shared_ptr<zorn::BaseXObject> element) {
        if (handedOver != element->GetFieldText("label")) {
            ++mixedUp;
        }
        // Called back from the request's thread: a write to the element and a
        // read of it through the server.
        element->SetFieldValue("state", "closed");
        // This GET runs while the creation is still being handled. It would hang if the server
        // kept a lock during the callback that reading the new door also needs.
        const auto http = garage.Http();
        if (http->Get(element->GetUri().ToString().c_str())->status != 200) {
            ++mixedUp;
        }
    });

    std::mutex programLock;
    const auto lamp = garage.AddLamp("shown", "white");
    const auto summary = std::make_shared<Summary>(lamp, programLock);
    garage.Lamps()->Add(summary);
    const EventStreamReader summaryReader("127.0.0.1", garage.Port(), "/garage/lamps/summary");
    ASSERT_TRUE(summaryReader.WaitFor("snapshot", "shown"));

    std::atomic<bool> done{false};
    std::thread program([&] {
        int round = 0;
        while (!done) {
            // The program writes the shown element under its own lock, while
            // server threads serialise the summary, which takes that lock.
            {
                std::lock_guard<std::mutex> lock(programLock);
                lamp->SetFieldValue("color", round++ % 2 ? "red" : "blue");
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const auto http = garage.Http();
            for (int round = 0; round < kRounds; ++round) {
                const auto label = "Door " + std::to_string(c) + "." + std::to_string(round);
                const auto created =
                    http->Post("/garage/doors", nlohmann::json{{"label", label}}.dump(), "application/json");
                // The order matters: the body is parsed only once an answer with status 201 is
                // known to exist.
                if (!created || created->status != 201 || nlohmann::json::parse(created->body)["state"] != "closed") {
                    ++failures;
                }
                // Reading the summary makes the server serialise it, which competes with the
                // program thread for its lock.
                const auto read = http->Get("/garage/lamps/summary");
                if (!read || read->status != 200) {
                    ++failures;
                }
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    done = true;
    program.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(mixedUp, 0);
    // Nothing deletes doors in this test, so all 80 creations must still be there.
    EXPECT_EQ(garage.Doors()->GetElements().size(), static_cast<std::size_t>(kClients * kRounds));
    // The program thread wrote only "red" and "blue", so an event with "green" can only stem from
    // this write. The summary is then notified explicitly, since the write was made to the lamp.
    lamp->SetFieldValue("color", "green");
    EXPECT_TRUE(garage.Server().Notify(summary, 0));
    EXPECT_TRUE(summaryReader.WaitFor("update", "\"color\":\"green\""));
}

#if defined(__SANITIZE_THREAD__)
// Two requests that write one unguarded counter in a pre-get callback, each
// on a request thread of the library; both write before either goes on.
[[noreturn]] void RaceInACallbackOnTwoRequestThreads() {
    ScratchEtcDir etc;
    etc.Write("garage_conf.json", R"({"port": 0, "threads": 4})");
    GarageServer garage;
    garage.Start();
    const auto lamp = garage.AddLamp("race", "white");
    int unguarded = 0;
    std::atomic<int> arrived{0};
    lamp->SetPreGetCallback([&](std::shared_ptr<zorn::BaseXObject>, zorn::ServerReply&) {
        ++unguarded;
        // Relaxed order does not synchronise the threads, so the atomic counter cannot order the
        // two plain increments and thereby hide the race.
        arrived.fetch_add(1, std::memory_order_relaxed);
        // The wait holds the first request in the callback until the second arrives, which forces
        // two threads. The deadline ends it if the second never comes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (arrived.load(std::memory_order_relaxed) < 2 && std::chrono::steady_clock::now() < deadline) {
        }
        return true;
    });
    const std::string path = lamp->GetUri().ToString();
    std::vector<std::thread> clients;
    for (int client = 0; client < 2; ++client) {
        clients.emplace_back([&] { garage.Http()->Get(path.c_str()); });
    }
    for (auto& client : clients) {
        client.join();
    }
    // Exiting here also keeps the promise not to return. With no race reported the status would be
    // 0 and the expectation of 66 would fail.
    std::exit(0);  // a reported race makes the exit status 66
}
#endif

// Races of the library's own uninstrumented code are not reported, but a race
// in our code that runs on the library's request threads still is.
TEST(Concurrency, ARaceInACallbackOnTheRequestThreadsIsReported) {
#if defined(__SANITIZE_THREAD__)
    // In this style the child process runs the test binary anew instead of going on from a bare
    // fork, which suits code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RaceInACallbackOnTwoRequestThreads(), ::testing::ExitedWithCode(66), "ThreadSanitizer: data race");
#else
    GTEST_SKIP() << "shows what ThreadSanitizer reports";
#endif
}

}  // namespace
