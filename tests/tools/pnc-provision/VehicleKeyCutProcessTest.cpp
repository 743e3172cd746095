// pnc-provision DIR --vehicle-key KEY.pem ended by a kill at each of its
// steps, then DIR run again as scripts/run does at every start, or the same
// command again: the token holds the old vehicle key pair or the new one,
// never a mix, and the new one once the replacement was staged, which comes
// before any change of the token.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <botan/data_src.h>
#include <botan/pkcs8.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/pkcs11/ObjectFinder.h"
#include "platform/pkcs11/PKCS11_Certificate_Store.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ShellCommand.h"
#include "tests/tools/pnc-provision/KilledTool.h"
#include "tests/tools/pnc-provision/ProvisionCommand.h"
#include "tests/tools/pnc-provision/ProvisionedToken.h"
#include "tools/pnc-provision/TokenSession.h"

namespace {

using pnc::test::ReadFile;
using pnc::test::kCutStatus;
using pnc::test::kProvisionTool;
using pnc::test::RunCommand;
using pnc::test::ShellResult;
namespace fs = std::filesystem;

// More writes than a replacement has: a run that gets this far was not cut.
constexpr int kMostKeyWrites = 30;
const char* const kStaged = "/vehicle-key-replacement.pem";

class VehicleKeyCutProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = (fs::temp_directory_path() / "pnc-vehicle-key-cut-XXXXXX").string();
        ASSERT_NE(::mkdtemp(path.data()), nullptr);
        root = path;
        key = root + "/key.pem";
        ASSERT_EQ(RunCommand("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" + key + "'")
                      .exit_code,
                  0);
        Botan::DataSource_Stream file(key);
        newKey = Botan::PKCS8::load_key(file)->public_key_bits();
    }
    void TearDown() override { fs::remove_all(root); }

    // A folder whose token holds the test PKI's vehicle pair.
    std::string Seeded(const std::string& name) const {
        const std::string dir = root + "/" + name;
        fs::remove_all(dir);
        EXPECT_EQ(RunCommand(kProvisionTool + " '" + dir + "' --seed vehicle").exit_code, 0);
        return dir;
    }
    std::string ReplaceCommand(const std::string& dir) const {
        return kProvisionTool + " '" + dir + "' --vehicle-key '" + key + "'";
    }

    // "old" for the test PKI's vehicle certificate and key, "new" for a
    // certificate of the file's key and that key, else what is wrong.
    std::string Pair(const std::string& dir) const {
        ::setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
        const std::string pin = ReadFile(dir + "/pin");
        pnc::provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        Botan::PKCS11::AttributeContainer certificates(Botan::PKCS11::ObjectClass::Certificate);
        certificates.add_label("5_70");
        Botan::PKCS11::AttributeContainer keys(Botan::PKCS11::ObjectClass::PrivateKey);
        keys.add_label("5_80");
        const auto certificateHandles = Botan::PKCS11::ObjectFinder(session.Get(), certificates).find();
        const auto keyHandles = Botan::PKCS11::ObjectFinder(session.Get(), keys).find();
        if (certificateHandles.size() != 1 || keyHandles.size() != 1) {
            return std::to_string(certificateHandles.size()) + " certificates 5_70 and " +
                   std::to_string(keyHandles.size()) + " keys 5_80";
        }
        const auto certificate = Botan::PKCS11::PKCS11_Certificate_Store(session.Get(), session.Get().module())
                                     .find_cert_by_label("5_70");
        const auto certified = certificate->load_subject_public_key();
        if (!pnc::test::TokenKeySignsFor(session.Get(), keyHandles.front(), *certified)) {
            return "a key 5_80 that is not the key of the certificate 5_70";
        }
        const auto der = certificate->BER_encode();
        if (std::string(der.begin(), der.end()) == ReadFile(dir + "/pki/vehicle.der")) {
            return "old";
        }
        return certified->public_key_bits() == newKey ? "new" : "a certificate 5_70 of another key";
    }

    std::string root;
    std::string key;
    std::vector<uint8_t> newKey;
};

TEST_F(VehicleKeyCutProcessTest, CutAtEachWriteThenRunAgainGivesTheOldPairOrTheNew) {
    int cuts = 0;
    for (int write = 1; write < kMostKeyWrites; ++write) {
        SCOPED_TRACE("cut after write " + std::to_string(write));
        bool whole = false;
        for (const bool sameCommand : {false, true}) {
            SCOPED_TRACE(sameCommand ? "the same command again" : "a plain run");
            const std::string dir = Seeded("cut");
            const ShellResult cut =
                RunCommand("PNC_TEST_EXIT_AFTER_WRITE=" + std::to_string(write) + " " + ReplaceCommand(dir));
            whole = cut.exit_code == 0;
            if (whole) {
                EXPECT_EQ(Pair(dir), "new");
                break;
            }
            ASSERT_EQ(cut.exit_code, kCutStatus) << cut.output;
            cuts += sameCommand ? 0 : 1;
            const bool staged = fs::exists(dir + kStaged);
            const ShellResult again = RunCommand(sameCommand ? ReplaceCommand(dir) : kProvisionTool + " '" + dir + "'");
            ASSERT_EQ(again.exit_code, 0) << again.output;
            // The replacement is staged by its first write: every cut comes after it.
            EXPECT_EQ(Pair(dir), "new") << again.output;
            EXPECT_TRUE(staged || write > 1) << "staged before the token changes";
            EXPECT_FALSE(fs::exists(dir + kStaged));
            if (staged && !sameCommand) {
                EXPECT_NE(again.output.find("mended seed objects 5_70 and 5_80 (a vehicle key replacement cut short: "
                                            "carried out from " + dir + kStaged + ")"),
                          std::string::npos)
                    << again.output;
            }
        }
        if (whole) {
            break;
        }
    }
    EXPECT_GE(cuts, 6) << "staged, the certificate and the key removed and made, the staged file removed";
}

// The steps of a replacement as the folder and its token folder see them,
// counted from inotify's events, which no step passes unseen: the staged file
// moved into place, object files removed and made, the staged file removed.
class ReplacementSteps {
public:
    ReplacementSteps(const std::string& dir, const std::string& tokenFolder) : m_fd(::inotify_init1(IN_NONBLOCK)) {
        ::inotify_add_watch(m_fd, dir.c_str(), IN_MOVED_TO | IN_DELETE);
        ::inotify_add_watch(m_fd, tokenFolder.c_str(), IN_CREATE | IN_DELETE);
    }
    ~ReplacementSteps() { ::close(m_fd); }
    ReplacementSteps(const ReplacementSteps&) = delete;
    ReplacementSteps& operator=(const ReplacementSteps&) = delete;

    // Reads what happened since.
    void Update() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t size; (size = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const std::string name = event->len > 0 ? event->name : "";
                if ("/" + name == kStaged) {
                    staged = staged || (event->mask & IN_MOVED_TO) != 0;
                    unstaged = unstaged || (event->mask & IN_DELETE) != 0;
                } else if (staged && fs::path(name).extension() == ".object") {
                    ((event->mask & IN_DELETE) != 0 ? removed : made) += 1;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    bool staged = false;
    std::size_t removed = 0;
    std::size_t made = 0;
    bool unstaged = false;

private:
    int m_fd;
};

// Killed from outside the moment each step is seen on the disk.
TEST_F(VehicleKeyCutProcessTest, KilledAtEachStepThenRunAgainGivesTheOldPairOrTheNew) {
    struct Moment {
        const char* name;
        std::function<bool(const ReplacementSteps&)> came;
    };
    const Moment moments[] = {
        {"the replacement staged", [](const ReplacementSteps& steps) { return steps.staged; }},
        {"the old certificate removed", [](const ReplacementSteps& steps) { return steps.removed >= 1; }},
        {"the new certificate made", [](const ReplacementSteps& steps) { return steps.made >= 1; }},
        {"the old key removed", [](const ReplacementSteps& steps) { return steps.removed >= 2; }},
        {"the new key made", [](const ReplacementSteps& steps) { return steps.made >= 2; }},
        {"the staged file removed", [](const ReplacementSteps& steps) { return steps.unstaged; }},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        const std::string dir = Seeded("killed");
        ReplacementSteps steps(dir, pnc::test::TokenFolder(dir));
        pnc::test::KilledTool tool({kProvisionTool, dir, "--vehicle-key", key});
        EXPECT_TRUE(tool.KillWhen([&] {
            steps.Update();
            return moment.came(steps);
        }));
        const bool left = fs::exists(dir + kStaged);
        const ShellResult again = RunCommand(kProvisionTool + " '" + dir + "'");
        ASSERT_EQ(again.exit_code, 0) << again.output;
        EXPECT_EQ(Pair(dir), "new") << (left ? "the replacement staged" : "the staged file gone");
        EXPECT_FALSE(fs::exists(dir + kStaged));
    }
}

}  // namespace
