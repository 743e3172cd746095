// The real pnc-app beside a privacy-setup peer whose event stream never
// stops: what the flood costs the process over a few seconds, in CPU time,
// resident memory and log lines.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/clients/HostilePrivacysetupPeer.h"
#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/ProcessUsage.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/common/ReadFile.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::test::HostilePrivacysetupPeer;
using Writer = HostilePrivacysetupPeer::Writer;

constexpr std::size_t kMiB = 1024 * 1024;
// How long the flood runs before it is measured, and how long it is measured.
constexpr auto kSettle = 1s;
constexpr auto kWindow = 3s;

const std::string kGroupId = "e62a50a3-37a0-5f9e-a537-65f30ba96741";
const std::string kGroup = R"({"id": ")" + kGroupId + R"(", "uri": "/privacysetup/privacyGroups/)" + kGroupId +
                           R"(", "name": "privacyGroup1", "locationData": true})";

// The text a flooding stream writes again and again; `round` counts the writes.
using FloodText = std::function<std::string(std::size_t round)>;

struct Flood {
    const char* name;
    // On the service list's stream, else on the group's.
    bool onServiceList;
    FloodText text;
    // A line that the process writes once the flood began.
    const char* line;
};

void PrintTo(const Flood& flood, std::ostream* out) { *out << flood.name; }

std::string FloodName(const ::testing::TestParamInfo<Flood>& info) { return info.param.name; }

std::string Repeated(const std::string& text, std::size_t times) {
    std::string repeated;
    for (std::size_t time = 0; time < times; ++time) {
        repeated += text;
    }
    return repeated;
}

// Services of the peer's own name, each at a URI no other had.
std::string NewServices(std::size_t round) {
    constexpr std::size_t kPerRound = 256;
    std::string events;
    for (std::size_t service = round * kPerRound; service < (round + 1) * kPerRound; ++service) {
        events += "event: add\ndata: {\"uri\": \"/privacysetup" + std::to_string(service) +
                  "\", \"name\": \"privacysetup\"}\n\n";
    }
    return events;
}

// An event stream with `opening` as its first events, then `text` again and
// again until the client goes; `open` is set once the opening went out.
HostilePrivacysetupPeer::Answer StreamAnswer(const std::string& opening, const FloodText& text,
                                             std::atomic<bool>& open) {
    return [opening, text, &open](Writer& writer) {
        if (!writer.Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n" + opening)) {
            return false;
        }
        open = true;
        for (std::size_t round = 0;; ++round) {
            if (!writer.Send(text(round))) {
                return false;
            }
        }
    };
}

// A heartbeat every 100 ms, as a quiet server sends.
std::string Heartbeat(std::size_t /*round*/) {
    std::this_thread::sleep_for(100ms);
    return ":\n\n";
}

class PrivacysetupFloodProcess : public ::testing::TestWithParam<Flood> {};

TEST_P(PrivacysetupFloodProcess, CostsBoundedCpuMemoryAndLogLines) {
    const Flood& flood = GetParam();
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    const std::string groupList = R"({"elements": [)" + kGroup + "]}";
    const auto listGroups = [&](Writer& writer) {
        return writer.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(groupList.size()) + "\r\n\r\n" + groupList);
    };
    const FloodText quiet = Heartbeat;
    std::atomic<bool> groupStreamOpen{false};
    std::atomic<bool> serviceStreamOpen{false};
    HostilePrivacysetupPeer peer(
        listGroups,
        StreamAnswer("event: snapshot\ndata: " + kGroup + "\n\n", flood.onServiceList ? quiet : flood.text,
                     groupStreamOpen),
        nullptr,
        StreamAnswer("event: snapshot\ndata: " + HostilePrivacysetupPeer::ServiceList() + "\n\n",
                     flood.onServiceList ? flood.text : quiet, serviceStreamOpen));
    auto settings = nlohmann::json::parse(pnc::test::ReadFile(folders.etc.Path() + "/privacysetup_conf.json"));
    settings["registries"] = {peer.Endpoint()};
    folders.etc.Write("privacysetup_conf.json", settings.dump());
    std::unique_ptr<pnc::test::AppProcess> app;
    {
        // A process that parses without end fills a quarantine however
        // little it holds.
        const pnc::test::SanitizerQuarantine quarantine(4);
        app = std::make_unique<pnc::test::AppProcess>();
    }
    ASSERT_TRUE(app->WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
    ASSERT_TRUE(pnc::test::Eventually(
        [&] { return flood.onServiceList ? serviceStreamOpen.load() : groupStreamOpen.load(); }, 30s));

    std::this_thread::sleep_for(kSettle);
    const auto cpu = pnc::test::CpuTimeOf(app->Pid());
    const std::size_t resident = pnc::test::ResidentBytesOf(app->Pid());
    const std::size_t lines = app->Lines().size();
    std::this_thread::sleep_for(kWindow);
    const auto cpuUsed = pnc::test::CpuTimeOf(app->Pid()) - cpu;
    const std::size_t residentNow = pnc::test::ResidentBytesOf(app->Pid());
    const std::size_t linesWritten = app->Lines().size() - lines;

    // An idle process under ASan takes well under 100 ms of the 3 s; before
    // the flood was bounded it took 2.4-2.9 s, wrote 0-243,000 lines and, for
    // new services, held 25 MiB more.
    EXPECT_LT(cpuUsed.count(), 500) << "ms of CPU time in 3 s";
    EXPECT_LT(residentNow, resident + 8 * kMiB) << "bytes resident, from " << resident;
    EXPECT_LT(linesWritten, 100u) << "lines in 3 s";
    EXPECT_TRUE(app->WaitForLine(flood.line, 1, 15s));
    EXPECT_EQ(app->StopOnSignal(SIGTERM, 10s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    HostilePeer, PrivacysetupFloodProcess,
    ::testing::Values(
        Flood{"NewServicesOnTheServiceList", true, NewServices, "beyond the first 64 are not followed"},
        Flood{"TheSameGroupUpdate", false,
              [](std::size_t) { return Repeated("event: update\ndata: {\"locationData\": true}\n\n", 1024); },
              "read more slowly"},
        Flood{"GroupUpdatesThatFlipThePrivacyMode", false,
              [](std::size_t) {
                  return Repeated(
                      "event: update\ndata: {\"locationData\": false}\n\nevent: update\ndata: {\"locationData\": "
                      "true}\n\n",
                      512);
              },
              "FPostUpdateCallback obj caller name = privacyGroup1"},
        Flood{"CommentLines", false, [](std::size_t) { return Repeated(":\n", 16384); }, "read more slowly"}),
    FloodName);

}  // namespace
