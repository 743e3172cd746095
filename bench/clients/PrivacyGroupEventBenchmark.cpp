// What the privacy-setup client spends on each event it reads from a privacy
// group's stream: the zorn library's read of the stream (the answer reader,
// the event parser and the stream's accounting of its share), the event's
// JSON, the update of the group's copy, and the post-update callback that
// reads locationData as the client does. The group's stream is read over
// loopback from a peer that sends the events in batches, with a budget that
// lets every event in. The reference row parses each event's JSON alone, so
// that the client's cost reads as a multiple of it.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "clients/PrivacyGroups.h"
#include "platform/zorn/ProjectNeeds.h"
#include "platform/zorn/client/rest/Client.h"
#include "platform/zorn/client/rest/EventPolicy.h"
#include "tests/clients/HostilePrivacysetupPeer.h"

namespace {

using pnc::test::HostilePrivacysetupPeer;

constexpr std::size_t kBatch = 1000;

std::string Update(bool locationData) {
    return std::string("event: update\ndata: {\"locationData\": ") + (locationData ? "true" : "false") + "}\n\n";
}

// Hands on a batch of updates that flip locationData each time it is asked
// to, on the group's stream.
class BatchingPeer {
public:
    BatchingPeer()
        : m_batch(pnc::test::Repeated(Update(false) + Update(true), kBatch / 2)),
          m_peer(HostilePrivacysetupPeer::ListTheGroup, [this](HostilePrivacysetupPeer::Writer& writer) {
              if (!writer.Send(HostilePrivacysetupPeer::StreamOpening(HostilePrivacysetupPeer::Group()))) {
                  return false;
              }
              for (std::size_t sent = 0;; ++sent) {
                  {
                      std::unique_lock<std::mutex> lock(m_mutex);
                      m_changed.wait(lock, [&] { return m_asked > sent || m_ending; });
                      if (m_ending) {
                          return true;
                      }
                  }
                  if (!writer.Send(m_batch)) {
                      return false;
                  }
              }
          }) {}
    ~BatchingPeer() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
    }

    std::string Endpoint() const { return m_peer.Endpoint(); }
    void SendBatch() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_asked;
        m_changed.notify_all();
    }

private:
    const std::string m_batch;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_asked = 0;
    bool m_ending = false;
    HostilePrivacysetupPeer m_peer;
};

// Counts the updates of the group that the client handed on.
class HandedOn {
public:
    void Add() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_count >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_count = 0;
};

void AnEventReadAndHandedOn(benchmark::State& state) {
    BatchingPeer peer;
    const auto unbounded = std::make_shared<zorn::ReadBudget>(std::size_t{1} << 40, std::size_t{1} << 40);
    const auto client = std::make_shared<ara::rest::Client>(ara::rest::Uri::Builder(peer.Endpoint()).ToUri(),
                                                            ara::rest::ClientConfiguration(), unbounded);
    const auto groups = std::make_shared<zorn::client::privacysetup::PrivacyGroups>(client);
    if (!groups->Refresh() || groups->GetElements(false).empty()) {
        state.SkipWithError("the group list was not read");
        return;
    }
    const auto group =
        std::dynamic_pointer_cast<zorn::client::privacysetup::PrivacyGroupObject>(groups->GetElements(false).front());
    HandedOn handedOn;
    bool privacy = false;
    group->SetPostUpdateCallback([&](std::shared_ptr<zorn::BaseXObject>) {
        privacy = !group->GetLocationData();
        handedOn.Add();
    });
    if (!group->Subscribe(false, ara::rest::EventPolicy::kTriggeredAndPeriodic, 2000000)) {
        state.SkipWithError("the group's stream was not opened");
        return;
    }
    std::size_t expected = 0;
    for (auto _ : state) {
        expected += kBatch;
        peer.SendBatch();
        if (!handedOn.WaitFor(expected)) {
            state.SkipWithError("a batch was not handed on");
            break;
        }
    }
    benchmark::DoNotOptimize(privacy);
    group->Unsubscribe();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}
BENCHMARK(AnEventReadAndHandedOn)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reference: the JSON of each event of a batch parsed alone.
void TheEventsJsonAlone(benchmark::State& state) {
    const std::string data = "{\"locationData\": true}";
    for (auto _ : state) {
        for (std::size_t event = 0; event < kBatch; ++event) {
            benchmark::DoNotOptimize(nlohmann::json::parse(data));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}
BENCHMARK(TheEventsJsonAlone)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
