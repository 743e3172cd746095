#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/common/ShellCommand.h"
#include "tools/pnc-provision/TokenSession.h"
#include "tools/pnc-provision/TokenWriter.h"

namespace {

using pnc::test::CountOccurrences;
using RunResult = pnc::test::ShellResult;

// Standard error is part of what the tool says.
RunResult RunCommand(const std::string& command) { return pnc::test::RunShellCommand(command + " 2>&1"); }

class ProvisionToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = (std::filesystem::temp_directory_path() / "pnc-provision-XXXXXX").string();
        ASSERT_NE(::mkdtemp(path.data()), nullptr);
        root = path;
        dir = root + "/token";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    RunResult Provision(const std::string& target) { return RunCommand(tool + " '" + target + "'"); }

    std::string ReadFile(const std::string& path) {
        std::string content;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file != nullptr) {
            char buffer[256];
            std::size_t size = 0;
            while ((size = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
                content.append(buffer, size);
            }
            std::fclose(file);
        }
        return content;
    }

    const std::string tool = std::string(PNC_BINARY_DIR) + "/tools/pnc-provision/pnc-provision";
    std::string root;
    std::string dir;
};

TEST_F(ProvisionToolTest, MakesATokenWithTheTrustAnchorAndChangesNothingWhenRunAgain) {
    const RunResult first = Provision(dir);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_NE(first.output.find("created " + dir + "/softhsm2.conf"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("created token \"pnc\""), std::string::npos) << first.output;
    EXPECT_EQ(CountOccurrences(first.output, "created trust anchor object 1_1"), 6u) << first.output;

    struct stat info {};
    ASSERT_EQ(::stat((dir + "/pin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string pin = ReadFile(dir + "/pin");
    EXPECT_EQ(pin.size(), 8u);
    EXPECT_EQ(pin.find_first_not_of("0123456789"), std::string::npos);
    for (const char* file : {"v2g-root-ca.der", "cpo-sub-ca-2.der", "cps-leaf.der", "contract.der",
                             "contract.key.pem", "ecu-base.key.pem", "vehicle.der", "oem-root-ca-2.der"}) {
        EXPECT_TRUE(std::filesystem::exists(dir + "/pki/" + file)) << file;
    }
    ASSERT_EQ(::stat((dir + "/pki/ecu-base.key.pem").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u) << "private keys are readable by the owner only";

    const std::string certificate_before = ReadFile(dir + "/pki/ecu-base.der");
    const RunResult second = Provision(dir);
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(CountOccurrences(second.output, "created"), 0u) << second.output;
    EXPECT_EQ(ReadFile(dir + "/pin"), pin);
    EXPECT_EQ(ReadFile(dir + "/pki/ecu-base.der"), certificate_before);

    // An independent reader sees the trust anchor: five certificates and the ECU key.
    const RunResult listing = RunCommand("SOFTHSM2_CONF='" + dir + "/softhsm2.conf' pkcs11-tool --module "
                                  "/usr/lib/softhsm/libsofthsm2.so --token-label pnc --list-objects --login --pin " +
                                  pin);
    ASSERT_EQ(listing.exit_code, 0) << listing.output;
    EXPECT_EQ(CountOccurrences(listing.output, "Certificate Object"), 5u) << listing.output;
    EXPECT_EQ(CountOccurrences(listing.output, "Private Key Object; EC"), 1u) << listing.output;
    EXPECT_NE(listing.output.find("subject:    DN: CN=ECU Base"), std::string::npos) << listing.output;
}

TEST_F(ProvisionToolTest, AMissingTrustAnchorObjectIsInstalledAgain) {
    ASSERT_EQ(Provision(dir).exit_code, 0);
    const std::string pin = ReadFile(dir + "/pin");
    {
        ::setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
        pnc::provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        ASSERT_EQ(pnc::provisioning::TokenWriter(session.Get()).Remove("1_15", Botan::PKCS11::ObjectClass::Certificate),
                  1u);
    }
    const RunResult again = Provision(dir);
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_NE(again.output.find("created trust anchor object 1_15"), std::string::npos) << again.output;
    EXPECT_EQ(CountOccurrences(again.output, "created"), 1u) << again.output;
}

TEST_F(ProvisionToolTest, SeedsTestCredentialsOnceAndRefusesUnknownItems) {
    const std::string seeds = " --seed vehicle --seed contract:2 --seed v2g-root:1 --seed pe-root:2";
    const RunResult first = RunCommand(tool + " '" + dir + "'" + seeds);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_EQ(CountOccurrences(first.output, "created seed object 5_"), 8u) << first.output;

    // pkcs11-tool prints a label as its octets up to the first zero octet: 5_70 is 05 46 00 00 00.
    const std::string pin = ReadFile(dir + "/pin");
    const RunResult listing = RunCommand("SOFTHSM2_CONF='" + dir + "/softhsm2.conf' pkcs11-tool --module "
                                         "/usr/lib/softhsm/libsofthsm2.so --token-label pnc --list-objects --login "
                                         "--pin " + pin);
    ASSERT_EQ(listing.exit_code, 0) << listing.output;
    const std::pair<const char*, int> seeded[] = {{"5_70", 70}, {"5_80", 80}, {"5_32", 32}, {"5_42", 42},
                                                  {"5_52", 52}, {"5_62", 62}, {"5_21", 21}, {"5_12", 12}};
    for (const auto& [label, id] : seeded) {
        EXPECT_EQ(CountOccurrences(listing.output, std::string("  label:      \x05") + static_cast<char>(id) + "\n"), 1u)
            << label;
    }
    for (int key_id = 10; key_id <= 15; ++key_id) {
        EXPECT_EQ(CountOccurrences(listing.output, std::string("  label:      \x01") + static_cast<char>(key_id) + "\n"),
                  1u)
            << "trust anchor 1_" << key_id;
    }
    EXPECT_EQ(CountOccurrences(listing.output, "  label:      "), 14u) << listing.output;

    const RunResult second = RunCommand(tool + " '" + dir + "'" + seeds);
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(CountOccurrences(second.output, "created"), 0u) << second.output;
    EXPECT_EQ(CountOccurrences(second.output, "kept seed object 5_"), 8u) << second.output;

    const std::string fresh = root + "/other";
    for (const char* item : {"contract:10", "v2g-root:0", "pe-root:6", "vehicle:1", "root:1", ""}) {
        SCOPED_TRACE(item);
        const RunResult refused = RunCommand(tool + " '" + fresh + "' --seed vehicle --seed '" + item + "'");
        EXPECT_EQ(refused.exit_code, 2) << refused.output;
        EXPECT_NE(refused.output.find("pnc-provision: unknown seed item \"" + std::string(item) + "\""),
                  std::string::npos)
            << refused.output;
        EXPECT_FALSE(std::filesystem::exists(fresh)) << "nothing is made before the arguments are checked";
    }
}

TEST_F(ProvisionToolTest, ClearErrors) {
    const RunResult usage = RunCommand(tool);
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_NE(usage.output.find("usage: pnc-provision DIR"), std::string::npos);

    const RunResult unwritable = Provision("/proc/pnc-provision-test");
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_NE(unwritable.output.find("pnc-provision: cannot create /proc/pnc-provision-test"), std::string::npos)
        << unwritable.output;

    ASSERT_EQ(Provision(dir).exit_code, 0);
    ASSERT_EQ(::chmod((dir + "/pin").c_str(), 0644), 0);
    const RunResult exposed = Provision(dir);
    EXPECT_EQ(exposed.exit_code, 1);
    EXPECT_NE(exposed.output.find("is accessible to group or others"), std::string::npos) << exposed.output;

    ASSERT_EQ(::chmod((dir + "/pin").c_str(), 0600), 0);
    std::filesystem::remove_all(dir + "/tokens");
    FILE* not_a_folder = std::fopen((dir + "/tokens").c_str(), "w");  // the token folder cannot be opened
    ASSERT_NE(not_a_folder, nullptr);
    std::fclose(not_a_folder);
    const RunResult no_token = Provision(dir);
    EXPECT_EQ(no_token.exit_code, 1);
    EXPECT_NE(no_token.output.find("cannot open or initialise the token \"pnc\""), std::string::npos)
        << no_token.output;
}

}  // namespace
