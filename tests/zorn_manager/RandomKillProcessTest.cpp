// A contract installation into an occupied slot killed with SIGKILL at random
// moments, each time started again over what the kill left: the slot holds
// the complete old or the complete new contract, nothing staged, unlabelled
// or recorded is left, and the elements agree with the token. Every other
// round kills at any moment of the whole window; the others wait for the
// change's record to appear and kill within its life, so that the swap, the
// moments that only recovery can finish, is hit in every run: at least a
// fifth of the rounds must leave a record behind. The seed of the delays is
// printed, so that a run can be repeated.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/PowerLossRig.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Outcome = PowerLossRig::Outcome;

constexpr int kRounds = 50;
// How often the store's file is read while waiting for the record.
constexpr auto kPoll = 200us;

std::chrono::microseconds Micros(Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::microseconds>(duration);
}

TEST(RandomKillProcess, AContractInstallationKilledAtRandomMomentsLosesNoContract) {
    PowerLossRig rig;
    rig.SeedCaptureCredentials();
    const auto install = [&](AppProcess& app, const std::string& location) {
        rig.Request(app, "POST", "/PlugAndChargeCertificateAdministration/pncContracts",
                    {{"name", "3"}, {"contractCertificateRef", location}});
    };

    // The window, from the request to its answer, and the life of the
    // change's record within it, uninterrupted.
    rig.SeedContract(3);
    Clock::duration window{};
    Clock::duration recordLife{};
    {
        const auto app = rig.Start();
        const std::string location = rig.Upload(*app, rig.CaptureInstallationResponse());
        std::atomic<bool> answered{false};
        const auto start = Clock::now();
        BoundedThread request([&] {
            install(*app, location);
            answered = true;
        });
        std::optional<Clock::time_point> firstSeen;
        Clock::time_point lastSeen{};
        while (!answered) {
            if (!rig.Records().empty()) {
                lastSeen = Clock::now();
                firstSeen = firstSeen.value_or(lastSeen);
            }
            std::this_thread::sleep_for(kPoll);
        }
        request.Join(60s);
        window = Clock::now() - start;
        rig.End(*app);
        ASSERT_TRUE(firstSeen.has_value()) << "the change's record was never seen";
        recordLife = lastSeen - *firstSeen + kPoll;
    }
    const auto seed = std::random_device{}();
    std::mt19937 engine(seed);
    std::uniform_int_distribution<long long> anyMoment(0, Micros(window).count());
    // The longest wait after the record appeared: at first three quarters of
    // the life measured (the poll sees the record late by up to one
    // interval, and the kill takes a moment to land). The life stretches and
    // shrinks with the machine's load while the rounds run, so the wait is
    // halved after each kill that came when the record was gone already, and
    // grows back after each that left it.
    const long long longestWait = Micros(recordLife).count() * 3 / 4;
    long long withinRecord = longestWait;

    PowerLossRig::Tally rounds;
    // Rounds that left the record, of those killed at any moment and of
    // those killed after it appeared.
    std::size_t recorded[2] = {0, 0};
    for (int round = 0; round < kRounds && !::testing::Test::HasFatalFailure(); ++round) {
        const bool afterRecord = round % 2 == 1;
        const std::chrono::microseconds delay(
            afterRecord ? std::uniform_int_distribution<long long>(0, withinRecord)(engine) : anyMoment(engine));
        const std::string context = "round " + std::to_string(round) + ", killed " + std::to_string(delay.count()) +
                                    " us after " + (afterRecord ? "the record appeared" : "the request") + " (seed " +
                                    std::to_string(seed) + ")";
        rig.SeedContract(3);
        bool recordSeen = false;
        {
            const auto app = rig.Start();
            const std::string location = rig.Upload(*app, rig.CaptureInstallationResponse());
            std::atomic<bool> answered{false};
            BoundedThread request([&] {
                install(*app, location);
                answered = true;
            });
            while (afterRecord && !answered) {
                recordSeen = !rig.Records().empty();
                if (recordSeen) {
                    break;
                }
                std::this_thread::sleep_for(kPoll);
            }
            std::this_thread::sleep_for(delay);
            app->Signal(SIGKILL);
            request.Join(60s);
            app->WaitForExit(10s);
        }
        const bool recordLeft = !rig.Records().empty();
        recorded[afterRecord ? 1 : 0] += recordLeft ? 1 : 0;
        if (recordSeen) {
            withinRecord = recordLeft ? std::min(longestWait, withinRecord * 5 / 4 + 1) : withinRecord / 2;
        }
        {
            const auto app = rig.Start();
            rounds.outcomes.push_back(
                rig.ReplacedContract(*app, 3, provisioning::TestPki::kContractEmaid, PowerLossRig::kCaptureEmaid));
        }
        EXPECT_NE(rounds.outcomes.back(), Outcome::Neither) << context;
        rig.ExpectNothingLeftOver(context);
    }
    std::cout << "random kills of a contract installation (window " << Micros(window).count() / 1000
              << " ms, record for " << Micros(recordLife).count() / 1000 << " ms, seed " << seed
              << "): " << rounds.Summary() << "; left the record for recovery: " << recorded[0]
              << " killed at any moment, " << recorded[1] << " killed after it appeared" << std::endl;
    EXPECT_EQ(rounds.Count(Outcome::Neither), 0u) << rounds.Summary();
    EXPECT_GE((recorded[0] + recorded[1]) * 5, rounds.outcomes.size())
        << "too few kills landed between the record and its removal";
}

}  // namespace
}  // namespace pnc::test
