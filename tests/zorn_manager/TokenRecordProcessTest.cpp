// SoftHSM2 empties the token's own record (token.object) and writes it again
// at every login, and the process logs in at every start: starts of the real
// pnc-app killed the moment the record is empty, each followed by a normal
// start, lose no credential; the token holds every object it held and the
// process serves them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/zorn_manager/PowerLossRig.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using Held = PowerLossRig::Held;

// Kills that land in the window asked for, and starts tried to get them.
constexpr int kKillsInTheWindow = 3;
constexpr int kMostStarts = 40;

std::string TokenFolder(const provisioning::FreshToken& token) {
    for (const auto& entry : std::filesystem::directory_iterator(token.ProvisioningDirectory() + "/tokens")) {
        if (entry.is_directory()) {
            return entry.path().string();
        }
    }
    return "";
}

bool Empty(const std::string& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && info.st_size == 0;
}

// Starts the process and kills it the moment the record is empty, or once a
// while has passed. True when the kill left the record empty.
bool StartKilledWhileEmpty(const std::string& record) {
    AppProcess app;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!Empty(record) && std::chrono::steady_clock::now() < deadline) {
    }
    app.Signal(SIGKILL);
    app.WaitForExit(10s);
    return Empty(record);
}

std::vector<std::string> Labels(const std::vector<action_test::ListedObject>& objects) {
    std::vector<std::string> labels;
    for (const auto& object : objects) {
        labels.push_back(object.kind + " " + object.label);
    }
    std::sort(labels.begin(), labels.end());
    return labels;
}

TEST(TokenRecordProcess, StartsKilledWhileTheTokenRecordIsEmptyLoseNoCredential) {
    PowerLossRig rig;
    rig.SeedContract(2);
    rig.token.SeedVehicle(0);
    const auto held = Labels(rig.Objects());
    const std::string folder = TokenFolder(rig.token);
    ASSERT_FALSE(folder.empty());
    const std::string record = folder + "/token.object";
    const std::vector<std::string> shown = {"2 present " + std::string(provisioning::TestPki::kContractEmaid)};

    int kills = 0;
    int start = 0;
    for (; start < kMostStarts && kills < kKillsInTheWindow; ++start) {
        // What an object write that a kill cut short leaves; PKCS#11 cannot see it.
        const std::string empty_object = folder + "/0badc0de-0000-0000-0000-00000000000" + std::to_string(kills);
        std::ofstream(empty_object + ".object").flush();
        std::ofstream(empty_object + ".lock").flush();
        if (!StartKilledWhileEmpty(record)) {
            continue;
        }
        ++kills;
        {
            const auto app = rig.Start();
            EXPECT_EQ(app->Count("SoftHSM2 token folder " + folder +
                                 ": the token's record token.object was empty; restored from token.object.copy"),
                      1u)
                << "kill " << kills;
            EXPECT_EQ(rig.ShownContracts(*app, shown), shown) << "kill " << kills;
            rig.End(*app);
        }
        EXPECT_FALSE(Empty(record)) << "kill " << kills;
        EXPECT_FALSE(std::filesystem::exists(empty_object + ".object")) << "kill " << kills;
        EXPECT_FALSE(std::filesystem::exists(empty_object + ".lock")) << "kill " << kills;
        EXPECT_EQ(Labels(rig.Objects()), held) << "kill " << kills;
        EXPECT_EQ(rig.Contract(2).state, Held::State::Whole) << "kill " << kills;
        EXPECT_EQ(rig.Vehicle().state, Held::State::Whole) << "kill " << kills;
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    std::cout << kills << " of " << start << " starts killed while the token's record was empty" << std::endl;
    EXPECT_GT(kills, 0) << "no start of " << kMostStarts << " was killed while the token's record was empty";
}

}  // namespace
}  // namespace pnc::test
