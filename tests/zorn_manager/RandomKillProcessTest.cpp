// A contract installation into an occupied slot killed with SIGKILL at random
// moments across its whole window, each time started again over what the kill
// left: the slot holds the complete old or the complete new contract, nothing
// staged, unlabelled or recorded is left, and the elements agree with the
// token. The seed of the delays is printed, so that a run can be repeated.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/PowerLossRig.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using Outcome = PowerLossRig::Outcome;

constexpr int kRounds = 50;

TEST(RandomKillProcess, AContractInstallationKilledAtRandomMomentsLosesNoContract) {
    PowerLossRig rig;
    rig.SeedCaptureCredentials();
    const auto install = [&](AppProcess& app, const std::string& location) {
        rig.Request(app, "POST", "/PlugAndChargeCertificateAdministration/pncContracts",
                    {{"name", "3"}, {"contractCertificateRef", location}});
    };

    // The window: from the request to its answer, uninterrupted.
    rig.SeedContract(3);
    std::chrono::steady_clock::duration window;
    {
        const auto app = rig.Start();
        const std::string location = rig.Upload(*app, rig.CaptureInstallationResponse());
        const auto start = std::chrono::steady_clock::now();
        install(*app, location);
        window = std::chrono::steady_clock::now() - start;
        rig.End(*app);
    }
    const auto seed = std::random_device{}();
    std::mt19937 engine(seed);
    std::uniform_int_distribution<long long> delays(
        0, std::chrono::duration_cast<std::chrono::microseconds>(window).count());

    PowerLossRig::Tally rounds;
    for (int round = 0; round < kRounds && !::testing::Test::HasFatalFailure(); ++round) {
        const std::chrono::microseconds delay(delays(engine));
        const std::string context = "round " + std::to_string(round) + ", killed after " +
                                    std::to_string(delay.count()) + " us (seed " + std::to_string(seed) + ")";
        rig.SeedContract(3);
        {
            const auto app = rig.Start();
            const std::string location = rig.Upload(*app, rig.CaptureInstallationResponse());
            BoundedThread request([&] { install(*app, location); });
            std::this_thread::sleep_for(delay);
            app->Signal(SIGKILL);
            request.Join(60s);
            app->WaitForExit(10s);
        }
        {
            const auto app = rig.Start();
            rounds.outcomes.push_back(
                rig.ReplacedContract(*app, 3, provisioning::TestPki::kContractEmaid, PowerLossRig::kCaptureEmaid));
        }
        EXPECT_NE(rounds.outcomes.back(), Outcome::Neither) << context;
        rig.ExpectNothingLeftOver(context);
    }
    std::cout << "random kills of a contract installation (window "
              << std::chrono::duration_cast<std::chrono::milliseconds>(window).count() << " ms, seed " << seed
              << "): " << rounds.Summary() << std::endl;
    EXPECT_EQ(rounds.Count(Outcome::Neither), 0u) << rounds.Summary();
}

}  // namespace
}  // namespace pnc::test
