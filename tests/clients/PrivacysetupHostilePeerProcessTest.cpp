// The real pnc-app beside a privacy-setup peer whose event stream never
// stops: what the flood costs the process over a few seconds, in CPU time,
// resident memory and log lines.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstddef>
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
using pnc::test::Repeated;

constexpr std::size_t kMiB = 1024 * 1024;
// How long the flood runs before it is measured, and how long it is measured.
constexpr auto kSettle = 1s;
constexpr auto kWindow = 3s;

struct Flood {
    const char* name;
    // On the service list's stream, else on the group's.
    bool onServiceList;
    HostilePrivacysetupPeer::Events text;
    // A line that the process writes once the flood began.
    const char* line;
};

void PrintTo(const Flood& flood, std::ostream* out) { *out << flood.name; }

std::string FloodName(const ::testing::TestParamInfo<Flood>& info) { return info.param.name; }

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

class PrivacysetupFloodProcess : public ::testing::TestWithParam<Flood> {};

TEST_P(PrivacysetupFloodProcess, CostsBoundedCpuMemoryAndLogLines) {
    const Flood& flood = GetParam();
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    const HostilePrivacysetupPeer::Events quiet = HostilePrivacysetupPeer::Heartbeat;
    std::atomic<bool> groupStreamOpen{false};
    std::atomic<bool> serviceStreamOpen{false};
    HostilePrivacysetupPeer peer(
        HostilePrivacysetupPeer::ListTheGroup,
        HostilePrivacysetupPeer::EndlessStream(HostilePrivacysetupPeer::Group(),
                                               flood.onServiceList ? quiet : flood.text, groupStreamOpen),
        nullptr,
        HostilePrivacysetupPeer::EndlessStream(HostilePrivacysetupPeer::ServiceList(),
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
