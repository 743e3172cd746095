/*
 * Drives the real app through a credential change, ends it after a chosen write, starts it again
 * and tallies whether the old credential, the new one or neither remains. EveryKillPoint moves the
 * cut one write further per run; EveryKillPointTwice also cuts the recovery that follows,
 * rewinding the token and data folders from copies each time. Those two folders carry the state
 * from one process to the next, so a process has to be gone before its successor starts. Failed
 * checks are recorded through GoogleTest while the loops go on, and a fatal one stops them.
 */
#include "tests/zorn_manager/PowerLossRig.h"

#include <gtest/gtest.h>

#include <botan/x509cert.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/faults/WriteFaultPoint.h"
#include "platform/per/KeyValueStorage.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/BeastRequest.h"
#include "tests/common/DataFile.h"
#include "tests/crypto/ContractKeyVectors.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using Botan::PKCS11::ObjectClass;

// Inside the validity of the test PKI and of the EVerest capture.
const std::string kAuthenticTime = "m0=1,year=2030,month=6,day=1,hour=12,minute=0,second=0,m9=4";
// No change of these tests takes more writes; a process still running after
// this many is a fault of its own.
constexpr unsigned kMostWrites = 200;
// Logged once the token's recovery is over and the components are made.
const std::string kInitialised = "[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY.";

// The regular files of a folder and of its subfolders, copied aside while
// the object lives, to be put back in place of what the folder then holds.
// The data folder's runtime folder, with the sockets of a process, is left
// alone.
class FolderCopy {
public:
    explicit FolderCopy(std::filesystem::path folder) : m_folder(std::move(folder)) {
        // mkdtemp writes the real name over the X's in place, so the string must be mutable and is
        // read back afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "power-loss-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder for a copy");
        }
        m_copy = pattern;
        Copy(m_folder, m_copy);
    }
    ~FolderCopy() {
        // With an error code a failed removal is dropped; an exception leaving a destructor would
        // end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(m_copy, ignored);
    }
    // Two objects sharing one m_copy would let the first to go delete the folder under the other.
    FolderCopy(const FolderCopy&) = delete;
    FolderCopy& operator=(const FolderCopy&) = delete;

    // Empties the folder first, because copying alone would leave files that were added since the
    // copy was taken. The copy itself is just read, so this can be repeated.
    void Restore() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            if (!Skipped(entry)) {
                std::filesystem::remove_all(entry.path());
            }
        }
        Copy(m_copy, m_folder);
    }

private:
    static bool Skipped(const std::filesystem::directory_entry& entry) {
        return entry.is_directory() && entry.path().filename() == "run";
    }
    // `to` must exist already, which is why each subfolder is created before the recursion enters
    // it. Sockets and other special files are passed over.
    static void Copy(const std::filesystem::path& from, const std::filesystem::path& to) {
        for (const auto& entry : std::filesystem::directory_iterator(from)) {
            if (Skipped(entry)) {
                continue;
            }
            const auto target = to / entry.path().filename();
            if (entry.is_directory()) {
                std::filesystem::create_directory(target);
                Copy(entry.path(), target);
            } else if (entry.is_regular_file()) {
                std::filesystem::copy_file(entry.path(), target, std::filesystem::copy_options::overwrite_existing);
            }
        }
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_copy;
};

const char* Name(PowerLossRig::Outcome outcome) {
    switch (outcome) {
        case PowerLossRig::Outcome::Old: return "old";
        case PowerLossRig::Outcome::New: return "new";
        case PowerLossRig::Outcome::Neither: break;
    }
    return "neither";
}

}  // namespace

std::size_t PowerLossRig::Tally::Count(Outcome outcome) const {
    std::size_t count = 0;
    for (const auto each : outcomes) {
        count += each == outcome ? 1 : 0;
    }
    return count;
}

// Outcomes Old, Old, New give "3 runs: 2 complete old, 1 complete new, 0 other (oon)"; the letters
// show at which run the outcome changed.
std::string PowerLossRig::Tally::Summary() const {
    std::ostringstream text;
    text << outcomes.size() << " runs: " << Count(Outcome::Old) << " complete old, " << Count(Outcome::New)
         << " complete new, " << Count(Outcome::Neither) << " other (";
    for (const auto outcome : outcomes) {
        // "new" and "neither" begin with the same letter, hence the x.
        text << (outcome == Outcome::Neither ? 'x' : Name(outcome)[0]);
    }
    text << ")";
    return text.str();
}

// The base is constructed before `token` and `openssl`, so its constructor may bind to them but
// must not use them yet. The two serving tools are declared last in the class: they start once
// token and folders exist and are destroyed before them.
PowerLossRig::PowerLossRig()
    : HeldCredentials(token, openssl),
      m_authentic_time({"serve", "AuthenticTime", "--value", "times", kAuthenticTime}),
      m_immobilizer({"serve", "Immobilizer", "--value", "info", "vehicleIdentificationNumber=WVWZZZ1JZ3W386752"}) {
    if (!m_authentic_time.WaitForLine("offered AuthenticTime 1") || !m_immobilizer.WaitForLine("offered Immobilizer 1")) {
        throw std::runtime_error("pnc-someip does not serve authentic time and the VIN");
    }
}

std::unique_ptr<AppProcess> PowerLossRig::Start(std::optional<unsigned> exitAfterWrite) const {
    auto app = exitAfterWrite ? Launch("PNC_TEST_EXIT_AFTER_WRITE", *exitAfterWrite) : Launch();
    EXPECT_TRUE(app->WaitForLine(kInitialised));
    AwaitServing(*app);
    return app;
}

// The setting is in the environment just while the process is made, so that later restarts do not
// inherit the cut. Returns without waiting for a log line, since a process cut during its recovery
// never reaches kInitialised.
std::unique_ptr<AppProcess> PowerLossRig::Launch(const char* setting, unsigned write) const {
    if (setting != nullptr) {
        ::setenv(setting, std::to_string(write).c_str(), 1);
    }
    auto app = std::make_unique<AppProcess>();
    if (setting != nullptr) {
        ::unsetenv(setting);
    }
    return app;
}

void PowerLossRig::AwaitServing(AppProcess& app) const {
    // Known at start already, or told by the monitor once it comes.
    EXPECT_TRUE(Eventually(
        [&] {
            return app.Count("m_first_authentictime_availability = true") > 0 ||
                   app.Count("AuthentictimeMonitor::TriggerCheckForCrtValidity sent ev") > 0;
        },
        25s));
    // Upload and Request put these bases in front of their paths, so neither works while a base is
    // still empty.
    EXPECT_TRUE(
        Eventually([&] { return !app.ServedBase("pnc_zorn").empty() && !app.ServedBase("cdn").empty(); }, 10s));
}

std::string PowerLossRig::Upload(const AppProcess& app, const std::string& bytes) const {
    const auto answer =
        BeastRequest("POST", app.ServedBase("cdn") + "/cdn/certificates", {"Content-Type: application/x-pnc"}, bytes);
    const auto location = answer.headers.find("location");
    // Empty when the answer names no location; the status is not looked at, so callers notice a
    // refused upload by the empty string.
    return location != answer.headers.end() ? location->second : "";
}

JsonAnswer PowerLossRig::Request(const AppProcess& app, const std::string& method, const std::string& path,
                                 const nlohmann::json& body) const {
    // A path that begins with "http" is used as it stands, anything else is appended to the main
    // server's base. A null body sends no text, while an empty JSON object sends "{}".
    return JsonRequest(method, path.rfind("http", 0) == 0 ? path : app.ServedBase("pnc_zorn") + path,
                       body.is_null() ? "" : body.dump());
}

nlohmann::json PowerLossRig::Elements(const AppProcess& app, const std::string& resource) const {
    const auto answer = Request(app, "GET", "/PlugAndChargeCertificateAdministration/" + resource);
    // Recorded even when a caller polls: one answer other than 200 fails the test, though a later
    // poll may succeed.
    EXPECT_EQ(answer.status, 200) << resource;
    return answer.body.is_object() && answer.body.contains("elements") ? answer.body["elements"]
                                                                       : nlohmann::json::array();
}

// For a change of three writes, runs 1 to 3 end early and run 4 completes, so the tally holds four
// outcomes, the last being that of the completed change.
PowerLossRig::Tally PowerLossRig::EveryKillPoint(const std::function<void()>& prepare,
                                                 const std::function<void(AppProcess&)>& change,
                                                 const std::function<Outcome(AppProcess&)>& judge,
                                                 const std::function<void()>& between) const {
    Tally points;
    for (unsigned write = 1; write <= kMostWrites; ++write) {
        // Needed before each run, as the run before may have left the new credential.
        prepare();
        const bool ended = EndedAfter(write, change);
        const std::string context = "after write " + std::to_string(write) + (ended ? "" : " (the change completed)");
        if (between) {
            between();
        }
        // The temporary process lives until Judge returns, then goes before the next round
        // prepares the token.
        Judge(*Start(), judge, context, points);
        if (!ended || ::testing::Test::HasFatalFailure()) {
            break;
        }
    }
    return points;
}

// Say a change has two writes, and recovery takes one write after the first cut and none after the
// second. Cut 1 gives a `held` outcome and a `judge` outcome, cut 2 a `judge` outcome, and the
// completed change one more: four in all.
PowerLossRig::Tally PowerLossRig::EveryKillPointTwice(const std::function<void()>& prepare,
                                                      const std::function<void(AppProcess&)>& change,
                                                      const std::function<Outcome(AppProcess&)>& judge,
                                                      const std::function<Outcome()>& held) const {
    Tally points;
    for (unsigned write = 1; write <= kMostWrites && !::testing::Test::HasFatalFailure(); ++write) {
        prepare();
        if (!EndedAfter(write, change)) {
            Judge(*Start(), judge, "after write " + std::to_string(write) + " (the change completed)", points);
            break;
        }
        // EndedAfter has destroyed its process by now, so the folders are copied at rest.
        const FolderCopy tokenLeft(token.ProvisioningDirectory() + "/tokens");
        const FolderCopy dataLeft(folders.data.Path().string());
        for (unsigned recoveryWrite = 1; recoveryWrite <= kMostWrites; ++recoveryWrite) {
            const std::string context =
                "after write " + std::to_string(write) + ", then recovery write " + std::to_string(recoveryWrite);
            // Token and data go back together: the change records in the store describe objects on
            // the token, and a mix of two moments would be a state no cut produced.
            tokenLeft.Restore();
            dataLeft.Restore();
            auto app = Launch("PNC_TEST_EXIT_AFTER_RECOVERY_WRITE", recoveryWrite);
            // The recovery runs before the components are initialised.
            if (app->WaitForLine(kInitialised)) {
                // Recovery got through with fewer writes than `recoveryWrite`, so there is no
                // later point to cut it at, and this restart is the one `judge` sees.
                AwaitServing(*app);
                Judge(*app, judge, "after write " + std::to_string(write) + " (its recovery ran whole)", points);
                break;
            }
            const auto status = app->WaitForExit(10s);
            app.reset();
            // A process still running has no status, which also differs from the expected one; it
            // is reported as -1.
            if (status != platform::WriteFaultPoint::kExitStatus) {
                ADD_FAILURE() << context << ": the start ended with status " << status.value_or(-1);
                break;
            }
            app = Launch();
            EXPECT_TRUE(app->WaitForLine(kInitialised)) << context;
            // `held` takes no process and reads what the token holds, so this one is ended first.
            End(*app);
            app.reset();
            points.outcomes.push_back(held());
            EXPECT_NE(points.outcomes.back(), Outcome::Neither) << context;
            ExpectNothingLeftOver(context);
            // Leaves the inner loop; the outer loop's condition tests the same and stops there.
            if (::testing::Test::HasFatalFailure()) {
                break;
            }
        }
    }
    return points;
}

// `change` must cope with a process that dies under its request, and return once the change is
// over: a process still running one second later counts as having completed it. An unexpected exit
// status is recorded as a failure and also returns false, which ends the caller's loop.
bool PowerLossRig::EndedAfter(unsigned write, const std::function<void(AppProcess&)>& change) const {
    const auto app = Start(write);
    change(*app);
    const auto status = app->WaitForExit(1s);
    const bool ended = status == platform::WriteFaultPoint::kExitStatus;
    EXPECT_TRUE(ended || !status.has_value()) << "write " << write << ": exit status " << status.value_or(-1);
    return ended;
}

// `judge` has to end the process before it returns, as ReplacedContract does, because the
// leftovers are read straight afterwards.
void PowerLossRig::Judge(AppProcess& app, const std::function<Outcome(AppProcess&)>& judge,
                         const std::string& context, Tally& tally) const {
    tally.outcomes.push_back(judge(app));
    EXPECT_NE(tally.outcomes.back(), Outcome::Neither) << context;
    ExpectNothingLeftOver(context);
}

void PowerLossRig::ExpectNothingLeftOver(const std::string& context) const {
    EXPECT_EQ(LeftOver(), std::vector<std::string>{}) << context << ": staged or unlabelled objects";
    // Records reads the file a second time, and indexing a const object needs the key to be there,
    // so nothing may write to the store in between.
    const auto stored = Stored();
    for (const auto& key : Records()) {
        ADD_FAILURE() << context << ": the record " << key << " stayed: " << stored[key];
    }
}

nlohmann::json PowerLossRig::Stored() const {
    std::ifstream in(folders.data.Path() / "Key_Value_Port.json");
    // Without exceptions, a missing or malformed file parses to a discarded value, which is no
    // object and so reads as an empty store.
    const auto store = nlohmann::json::parse(in, nullptr, false);
    return store.is_object() && store.contains("entries") ? store["entries"] : nlohmann::json::object();
}

std::vector<std::string> PowerLossRig::Records() const {
    std::vector<std::string> records;
    // Kept in a variable because items() refers to the object it iterates and would outlive a
    // temporary.
    const auto stored = Stored();
    for (const auto& [key, value] : stored.items()) {
        if (key.rfind("tokenChange/", 0) == 0) {
            records.push_back(key);
        }
    }
    return records;
}

void PowerLossRig::Store(const std::string& key, const std::optional<std::string>& text) const {
    ara::per::KeyValueStorage store("Key_Value_Port");
    // An empty text is stored as such; nullopt is what removes the key.
    if (text) {
        store.SetValue(key, ara::per::KvsType(*text));
    } else {
        store.RemoveKey(key);
    }
}

std::string PowerLossRig::CaptureInstallationResponse() {
    const auto bytes = ReadDataFile("exi/everest-capture/CertificateInstallationRes.exi");
    return std::string(bytes.begin(), bytes.end());
}

void PowerLossRig::SeedCaptureCredentials() const {
    token.SeedVehicle(0);
    token.SeedVehicleKey(*pnc_common::EverestOemKey(openssl));
    token.SeedRootCertificate(
        true, 0, Botan::X509_Certificate(std::string(PNC_TEST_DATA) + "/exi/everest-capture/V2G_ROOT_CA.der"));
}

// For slot 2 this removes certificates 5_32, 5_42, 5_52 and 5_132, 5_142, 5_152, and private keys
// 5_62 and 5_162. PKCS#11 does not keep labels unique, so seeding over an occupied slot could
// otherwise leave two objects under one label.
void PowerLossRig::SeedContract(int slot) const {
    const std::string digit = std::to_string(slot);
    for (const auto& kind : {"3", "4", "5"}) {
        token.Remove("5_" + std::string(kind) + digit, ObjectClass::Certificate);
        token.Remove("5_1" + std::string(kind) + digit, ObjectClass::Certificate);
    }
    token.Remove("5_6" + digit, ObjectClass::PrivateKey);
    token.Remove("5_16" + digit, ObjectClass::PrivateKey);
    token.SeedContract(slot);
}

// `expected` must be sorted, as the list is compared whole. On a timeout the last list read is
// returned, so the caller's comparison prints the difference.
std::vector<std::string> PowerLossRig::ShownContracts(AppProcess& app, const std::vector<std::string>& expected) const {
    std::vector<std::string> shown;
    Eventually(
        [&] {
            shown.clear();
            for (const auto& element : Elements(app, "pncContracts")) {
                shown.push_back(element.value("name", "") + " " + element.value("contractCertificateState", "") + " " +
                                element.value("contractId", ""));
            }
            std::sort(shown.begin(), shown.end());
            return shown == expected;
        },
        std::chrono::seconds(15));
    return shown;
}

void PowerLossRig::End(AppProcess& app) {
    // SIGKILL cannot be handled, so no shutdown code runs that could still alter the token; the
    // wait makes sure the process is gone.
    app.Signal(SIGKILL);
    app.WaitForExit(std::chrono::seconds(10));
}

PowerLossRig::Outcome PowerLossRig::ReplacedContract(AppProcess& app, int slot, const std::string& old_emaid,
                                                     const std::string& new_emaid) const {
    const Held held = Contract(slot);
    // The elements may lag behind the token after a start, so ShownContracts polls for what the
    // token's content calls for.
    EXPECT_EQ(ShownContracts(app, Shown(slot, held)), Shown(slot, held)) << "the elements agree with the token";
    End(app);
    // An incomplete contract is Neither even if its eMAID matches. The two eMAIDs must differ, or
    // a finished replacement would count as Old.
    if (held.state != Held::State::Whole) {
        return Outcome::Neither;
    }
    return held.id == old_emaid ? Outcome::Old : held.id == new_emaid ? Outcome::New : Outcome::Neither;
}

}  // namespace pnc::test
