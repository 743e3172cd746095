// What the privacy-setup client spends on each event it reads from a privacy
// group's stream: the zorn library's read of the stream (the answer reader,
// the event parser and the stream's accounting of its share), the event's
// JSON, the update of the group's copy, and the post-update callback that
// reads locationData as the client does. The group's stream is read over
// loopback from a peer that sends the events in batches, with a budget that
// lets every event in. The reference row parses each event's JSON alone, so
// that the client's cost reads as a multiple of it.
//
// And what following a group's stream that changes nothing costs with the
// client's own budget: the process's CPU time per second of following, while
// the stream sends the group as it is, comment lines or blank lines without
// end, beside the reference of a quiet stream's heartbeats.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "clients/PrivacyGroups.h"
#include "platform/zorn/ProjectNeeds.h"
#include "platform/zorn/client/rest/Client.h"
#include "platform/zorn/client/rest/EventPolicy.h"
#include "tests/clients/HostilePrivacysetupPeer.h"
#include "tests/common/ProcessUsage.h"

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

// Each iteration follows the stream for a second; the counter gives the CPU
// time the process (the client and the peer) took meanwhile.
void AStreamThatChangesNothingFollowed(benchmark::State& state) {
    const std::string texts[] = {"event: update\ndata: " + HostilePrivacysetupPeer::Group() + "\n\n", ":\n", "\n"};
    std::atomic<bool> open{false};
    HostilePrivacysetupPeer::Events events = HostilePrivacysetupPeer::Heartbeat;
    if (state.range(0) < 3) {
        const std::string& text = texts[state.range(0)];
        events = [block = pnc::test::Repeated(text, 64 * 1024 / text.size())](std::size_t) { return block; };
    }
    HostilePrivacysetupPeer peer(HostilePrivacysetupPeer::ListTheGroup,
                                 HostilePrivacysetupPeer::EndlessStream(HostilePrivacysetupPeer::Group(), events, open));
    const auto client = std::make_shared<ara::rest::Client>(ara::rest::Uri::Builder(peer.Endpoint()).ToUri(),
                                                            ara::rest::ClientConfiguration(),
                                                            std::make_shared<zorn::ReadBudget>());
    const auto groups = std::make_shared<zorn::client::privacysetup::PrivacyGroups>(client);
    if (!groups->Refresh() || groups->GetElements(false).empty()) {
        state.SkipWithError("the group list was not read");
        return;
    }
    const auto group = groups->GetElements(false).front();
    if (!group->Subscribe(false, ara::rest::EventPolicy::kTriggeredAndPeriodic, 2000000)) {
        state.SkipWithError("the group's stream was not opened");
        return;
    }
    // The first budget of the stream is read at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::chrono::milliseconds cpu{0};
    for (auto _ : state) {
        const auto before = pnc::test::CpuTimeOf(::getpid());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cpu += pnc::test::CpuTimeOf(::getpid()) - before;
    }
    group->Unsubscribe();
    state.counters["cpu_ms_per_s"] =
        benchmark::Counter(static_cast<double>(cpu.count()) / static_cast<double>(state.iterations()));
}
BENCHMARK(AStreamThatChangesNothingFollowed)
    ->ArgName("group_comments_blanks_heartbeats")
    ->DenseRange(0, 3)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
