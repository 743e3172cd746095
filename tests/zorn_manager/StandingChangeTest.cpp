// A contract replacement or a factory reset that the token stops while the
// process runs: the removals that SoftHSM2 makes failing, as on a medium that
// fails there (SystemCallFaults), in a process that holds its token
// connection for its life as pnc-app does, so that SoftHSM2 never reads its
// files again on its own. What the process answers is what the change will
// do, what it shows meanwhile is what the token can do, and once the medium
// works again the process carries the change out itself; while the fault
// lasts it tries again less and less often, and says so once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <boost/any.hpp>

#include "common/CommonRoutineActionType.h"
#include "crypto/TeeConnectionScope.h"
#include "crypto/TokenChange.h"
#include "crypto/TokenChangeRecovery.h"
#include "platform/pkcs11/SoftHsmConfiguration.h"
#include "platform/pkcs11/SoftHsmTokenLock.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/SystemCallFaults.h"
#include "tests/zorn_manager/ContractRoad.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope;

const std::string kCaptureEmaid = "UKSWI123456789A";

// The token's folder held as pnc-app holds it. Displace moves it away and
// puts a copy in its place, as a user may; the folder is put back at the end.
class HeldTokenFolder {
public:
    explicit HeldTokenFolder(const provisioning::FreshToken& token)
        : path(platform::SoftHsmConfiguration::TokenDirectoryIn(token.ConfigFile()).value_or("")),
          moved(path + ".moved"),
          m_hold(path) {}
    ~HeldTokenFolder() {
        if (m_displaced) {
            std::filesystem::remove_all(path);
            std::filesystem::rename(moved, path);
        }
    }
    HeldTokenFolder(const HeldTokenFolder&) = delete;
    HeldTokenFolder& operator=(const HeldTokenFolder&) = delete;

    bool Held() const { return !path.empty() && m_hold.Held(); }
    void Displace() {
        std::filesystem::rename(path, moved);
        std::filesystem::copy(moved, path, std::filesystem::copy_options::recursive);
        m_displaced = true;
    }
    // The line of a try that finds the folder displaced.
    std::string HeldBack() const {
        return "Token changes that stand under their records are held back: the token folder " + path +
               " no longer names the folder this process holds, which is now " + moved + "; the token is not changed";
    }

    const std::string path;
    const std::string moved;

private:
    const platform::SoftHsmTokenLock m_hold;
    bool m_displaced = false;
};

class StandingChangeTest : public ContractRoad {
protected:
    void SetUp() override {
        records = persistence;
        SeedCaptureCredentials();
        token.SeedContract(3);
        m_process.emplace(journaling_wrapper);
    }
    void TearDown() override { SystemCallFaults::Stop(); }

    // The capture posted for slot 3 while every removal SoftHSM2 makes from
    // the `first`th on fails; the state the client is told.
    std::string ReplaceWhileRemovalsFail(unsigned long first) {
        const std::string location = Upload(CaptureBytes());
        SystemCallFaults::Fail(SystemCallFaults::Call::kObjectRemoval, EIO, token.Directory(), first, true);
        return PostContract("3", location).body.value("contractCertificateState", "");
    }
    // The EMAID of the contract the process holds in slot 3; empty for none.
    std::string HeldEmaid() const {
        std::string emaid;
        return cch->GetContract_Emaid(3, emaid) ? emaid : std::string();
    }
    // The element of slot 3 that shows an installed contract.
    std::shared_ptr<PncContractObject> PresentElement() const {
        for (const auto& element : ContractElements()) {
            if (element->GetContractCertificateState() == "present") {
                return element;
            }
        }
        return nullptr;
    }
    // A challenge signed with the contract key chosen for an authentication.
    bool SignsWithTheContractKey() const {
        std::vector<std::uint8_t> challenge(32, 0x5A);
        return cch->CCrt_MarkTheFirstAvailableContract_Sent() && cch->SignChlg_SignTheCertificate(true, challenge);
    }
    std::vector<std::string> SortedSlotObjects() const {
        auto labels = SlotObjects(3);
        std::sort(labels.begin(), labels.end());
        return labels;
    }
    std::size_t StandingRecords() const { return persistence->TokenChanges().value_or(Records{}).size(); }
    // The isFactoryDefault that a client's reset is answered with.
    nlohmann::json Reset() const {
        return Request("POST", ResetPath(), R"({"isFactoryDefault":true})").body["isFactoryDefault"];
    }
    bool HoldsVehicleKey() const { return token.Contains("5_80", Botan::PKCS11::ObjectClass::PrivateKey); }
    // The tries of the standing changes so far, and the lines at warn level
    // or above since Start.
    std::size_t Tries() const {
        return capture.Count("CContractsCertificatesHandler::FinishStandingChanges - FAILED") +
               capture.Count("CContractsCertificatesHandler::FinishStandingChanges - SUCCESSFULLY");
    }
    std::size_t WarnLines() const {
        std::size_t lines = 0;
        for (const auto& line : capture.Lines()) {
            lines += line.level <= ara::log::LogLevel::kWarn ? 1 : 0;
        }
        return lines;
    }
    // Signs with the vehicle key every 50 ms until `done`, as a charging
    // session that asks while the fault lasts; false if it never was.
    template <typename Condition>
    bool SignUntil(Condition done) const {
        for (const auto end = std::chrono::steady_clock::now() + 60s; !done();) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::vector<std::uint8_t> challenge(32, 0x5A);
            cch->SignChlg_SignTheCertificate(false, challenge);
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    void SignFor(std::chrono::milliseconds time) const {
        const auto end = std::chrono::steady_clock::now() + time;
        SignUntil([&] { return std::chrono::steady_clock::now() >= end; });
    }

private:
    using Records = std::map<std::string, std::string>;
    std::optional<TeeConnectionScope> m_process;
};

TEST_F(StandingChangeTest, AReplacementTheTokenRefusesLeavesTheOldContractShownAndUsable) {
    Start();

    EXPECT_EQ(ReplaceWhileRemovalsFail(1), "failedInvalidInstallation");

    EXPECT_EQ(HeldEmaid(), provisioning::TestPki::kContractEmaid);
    EXPECT_TRUE(SignsWithTheContractKey());
    ASSERT_NE(PresentElement(), nullptr);
    EXPECT_EQ(PresentElement()->GetContractId(), provisioning::TestPki::kContractEmaid);
    EXPECT_EQ(StandingRecords(), 0u);
}

TEST_F(StandingChangeTest, AStoppedReplacementIsCarriedOutOnceTheTokenAllowsAndShownOnlyThen) {
    standingChangesRetry = 200ms;
    Start();

    EXPECT_EQ(ReplaceWhileRemovalsFail(2), "present");
    ASSERT_EQ(StandingRecords(), 1u);
    EXPECT_NE(HeldEmaid(), kCaptureEmaid) << "the new contract is staged, not usable";
    ASSERT_NE(PresentElement(), nullptr);
    EXPECT_EQ(PresentElement()->GetStartDate(), "") << "no validity of a contract the token cannot use";

    SystemCallFaults::Stop();
    EXPECT_TRUE(Eventually([&] { return HeldEmaid() == kCaptureEmaid; }, 20s));
    EXPECT_TRUE(Eventually([&] { return PresentElement() && !PresentElement()->GetStartDate().empty(); }, 20s));
    EXPECT_EQ(PresentElement()->GetContractId(), kCaptureEmaid);
    EXPECT_EQ(StandingRecords(), 0u);
    EXPECT_TRUE(SignsWithTheContractKey());
    EXPECT_EQ(SortedSlotObjects(), kSlot3Labels);
}

TEST_F(StandingChangeTest, ASigningCarriesOutAStoppedChangeFirst) {
    standingChangesRetry = 1h;
    Start();
    EXPECT_EQ(ReplaceWhileRemovalsFail(2), "present");
    ASSERT_EQ(StandingRecords(), 1u);

    SystemCallFaults::Stop();
    std::vector<std::uint8_t> challenge(32, 0x5A);
    cch->SignChlg_SignTheCertificate(false, challenge);

    EXPECT_EQ(StandingRecords(), 0u);
    EXPECT_EQ(HeldEmaid(), kCaptureEmaid);
    EXPECT_TRUE(SignsWithTheContractKey());
}

// A deletion of slot 3 that a power loss interrupted, whose first removal
// the recovery at start cannot make: the object stays on the disk, hidden
// from the process by SoftHSM2. The next installation into the slot in the
// same process carries the deletion out first, on what the disk holds.
TEST_F(StandingChangeTest, ARemovalTheRecoveryCouldNotMakeIsMadeBeforeTheSlotsNextChange) {
    {
        const TeeConnectionScope connection(journaling_wrapper);
        using Kind = pnc_common::TokenChange::Kind;
        ASSERT_TRUE(pnc_common::TokenChange(*journaling_wrapper, records, "contract slot 3 deletion")
                        .Remove(Kind::Certificate, "5_33")
                        .Remove(Kind::Certificate, "5_43")
                        .Remove(Kind::Certificate, "5_53")
                        .Remove(Kind::PrivateKey, "5_63")
                        .Record());
    }
    SystemCallFaults::Fail(SystemCallFaults::Call::kObjectRemoval, EIO, token.Directory(), 1, false);
    pnc_common::TokenChangeRecovery::Run(journaling_wrapper, records);
    SystemCallFaults::Stop();
    ASSERT_EQ(StandingRecords(), 1u) << "the recovery leaves the record";
    Start();

    EXPECT_EQ(PostContract("3", Upload(CaptureBytes())).body.value("contractCertificateState", ""), "present");

    EXPECT_EQ(StandingRecords(), 0u);
    EXPECT_EQ(SortedSlotObjects(), kSlot3Labels) << "one object each";
    EXPECT_EQ(HeldEmaid(), kCaptureEmaid);
}

// A factory reset whose removals fail from the `first`th on until the medium
// recovers after the answer: a reset stopped once it had begun is answered
// as carried out and is completed; one refused before anything went is
// answered as refused and leaves every credential as it was.
struct LastingResetFault {
    const char* name;
    unsigned long first;
    bool answered;  // isFactoryDefault
};

void PrintTo(const LastingResetFault& fault, std::ostream* out) { *out << fault.name; }

class LastingResetFaultTest : public StandingChangeTest, public ::testing::WithParamInterface<LastingResetFault> {};

TEST_P(LastingResetFaultTest, TheAnswerSaysWhatTheResetWillDo) {
    token.SeedContract(4);
    standingChangesRetry = 100ms;
    Start();
    SystemCallFaults::Fail(SystemCallFaults::Call::kObjectRemoval, EIO, token.Directory(), GetParam().first, true);

    EXPECT_EQ(Reset(), GetParam().answered);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Request("GET", ResetPath()).body["isFactoryDefault"], GetParam().answered)
        << "tried again in vain meanwhile";
    SystemCallFaults::Stop();

    if (GetParam().answered) {
        EXPECT_TRUE(Eventually([&] { return StandingRecords() == 0; }, 20s));
        EXPECT_TRUE(SlotObjects(3).empty());
        EXPECT_TRUE(SlotObjects(4).empty());
        EXPECT_FALSE(HoldsVehicleKey());
        EXPECT_TRUE(ContractNames().empty());
    } else {
        std::this_thread::sleep_for(1s);  // ten periods of the retry
        EXPECT_EQ(StandingRecords(), 0u);
        EXPECT_EQ(SortedSlotObjects(), kSlot3Labels);
        EXPECT_EQ(SlotObjects(4).size(), 4u);
        EXPECT_TRUE(HoldsVehicleKey());
        EXPECT_EQ(ContractNames(), (std::vector<std::string>{"3", "4"}));
    }
    EXPECT_EQ(Request("GET", ResetPath()).body["isFactoryDefault"], GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(RemovalsFailing, LastingResetFaultTest,
                         ::testing::Values(LastingResetFault{"FromTheFourthOn", 4, true},
                                           LastingResetFault{"FromTheFirstOn", 1, false}),
                         [](const ::testing::TestParamInfo<LastingResetFault>& info) {
                             return std::string(info.param.name);
                         });

// A replacement of slot 3 that stands while its removals keep failing, from
// the `first`th on: among the old objects, the old contract's certificate
// and key still held, or once staged objects take their final labels, the
// old contract gone. Its element stays with the new contractId through every
// try in vain, and shows the contract's validity once it is carried out, as
// a replacement completed at once does.
struct LastingReplacementFault {
    unsigned long first;
    std::string shown;  // the slot's contract meanwhile
};

void PrintTo(const LastingReplacementFault& fault, std::ostream* out) { *out << fault.first; }

class LastingReplacementFaultTest : public StandingChangeTest,
                                    public ::testing::WithParamInterface<LastingReplacementFault> {};

TEST_P(LastingReplacementFaultTest, TheElementOfTheReplacementStaysUntilItIsCarriedOut) {
    token.SeedContract(4);
    standingChangesRetry = 100ms;
    Start();
    const std::string location = Upload(CaptureBytes());
    SystemCallFaults::Fail(SystemCallFaults::Call::kObjectRemoval, EIO, token.Directory(), GetParam().first, true);
    const Answer answer = PostContract("3", location);
    ASSERT_EQ(answer.body.value("contractCertificateState", ""), "present");
    ASSERT_EQ(StandingRecords(), 1u);
    const std::string uri = answer.headers.count("location") != 0 ? answer.headers.at("location") : "";
    const auto shown = [&] {
        const auto element = ContractElement(uri);
        return element && element->GetContractId() == kCaptureEmaid;
    };

    ASSERT_TRUE(SignUntil([&] { return Tries() >= 2; })) << "tried again in vain";
    EXPECT_EQ(StandingRecords(), 1u);
    EXPECT_TRUE(shown()) << "the element of the replacement is gone while it stands";
    // contractCertificates and type 1 signing take what the slot's labels hold.
    EXPECT_EQ(HeldEmaid(), GetParam().shown);

    SystemCallFaults::Stop();
    EXPECT_TRUE(Eventually([&] { return StandingRecords() == 0 && HeldEmaid() == kCaptureEmaid; }, 20s));
    EXPECT_TRUE(Eventually([&] { return shown() && !ContractElement(uri)->GetStartDate().empty(); }, 5s))
        << "the element of the replacement is gone, or shows no validity";
    EXPECT_EQ(ContractElements().size(), 2u) << "slot 4's element and the replacement's";
    EXPECT_EQ(SortedSlotObjects(), kSlot3Labels);
}

INSTANTIATE_TEST_SUITE_P(RemovalsFailingFrom, LastingReplacementFaultTest,
                         ::testing::Values(LastingReplacementFault{2, provisioning::TestPki::kContractEmaid},
                                           LastingReplacementFault{5, ""}));

// While the same records stand and the fault lasts, the tries come less and
// less often, signings included; a try in vain says so once, never that
// something was carried out; once the medium recovers, one try carries the
// change out and says so.
TEST_F(StandingChangeTest, ALastingFaultIsTriedLessAndLessOftenAndSaysCarriedOutOnlyOnceItIs) {
    standingChangesRetry = 100ms;
    Start();
    const std::string location = Upload(CaptureBytes());
    SystemCallFaults::Fail(SystemCallFaults::Call::kObjectRemoval, EIO, token.Directory(), 2, true);
    ASSERT_EQ(PostContract("3", location).body.value("contractCertificateState", ""), "present");
    const std::size_t linesOfTheChange = WarnLines();
    capture.Clear();

    // 100 ms, then twice as long after each try in vain (0.1 + 0.2 + 0.4 +
    // 0.8 + 1.6 s): within a time t, some log2(t / 100 ms) tries however
    // many signings came, the more so where a loaded machine makes each try
    // slower.
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(SignUntil([&] { return Tries() >= 3 && std::chrono::steady_clock::now() - began >= 3s; }));
    const double periods = std::chrono::duration<double>(std::chrono::steady_clock::now() - began) / 100ms;
    EXPECT_LE(Tries(), static_cast<std::size_t>(std::log2(periods + 1)) + 3) << "signings every 50 ms for "
                                                                              << periods / 10 << " s";
    EXPECT_FALSE(capture.ContainsFragment("carried out")) << "nothing was";
    EXPECT_LE(WarnLines(), linesOfTheChange) << "each try in vain says again what the first said";
    EXPECT_EQ(StandingRecords(), 1u);

    SystemCallFaults::Stop();
    EXPECT_TRUE(Eventually([&] { return StandingRecords() == 0; }, 20s));
    EXPECT_TRUE(Eventually(
        [&] {
            return capture.Count("[Zorn_Mngr] Token changes that stood under their records are carried out: the "
                                 "elements follow the token") == 1;
        },
        5s));
    EXPECT_EQ(HeldEmaid(), kCaptureEmaid);
}

// A record that cannot be read stands for no change the process could carry
// out: it is reported once and never tried; the next start removes it.
TEST_F(StandingChangeTest, AnUnreadableRecordIsReportedOnceAndNeverTried) {
    standingChangesRetry = 100ms;
    Start();
    ASSERT_TRUE(persistence->StoreTokenChange("contract slot 7", "{\"steps\": 7}"));

    SignFor(1s);

    EXPECT_EQ(capture.Count("Token change of contract slot 7 stands under a record that cannot be read: it is not "
                            "carried out, and the next start removes the record"),
              1u);
    EXPECT_EQ(Tries(), 0u);
    EXPECT_EQ(StandingRecords(), 1u);
}

// The token folder moved away and a copy put in its place while a
// replacement stands: the process carries the change out into neither, as
// no other change of the token, and says why, once and at warn: at the first
// try after the swap, and so after tries in vain before it, whose lines the
// later tries of the same records said again only at debug.
struct DisplacedFolderCase {
    const char* name;
    // The retry's first wait, and the tries before and after the swap.
    std::chrono::milliseconds retry;
    std::size_t triesBefore;
    std::size_t triesAfter;
};

void PrintTo(const DisplacedFolderCase& each, std::ostream* out) { *out << each.name; }

class DisplacedFolderTest : public StandingChangeTest, public ::testing::WithParamInterface<DisplacedFolderCase> {};

TEST_P(DisplacedFolderTest, AStandingChangeIsNotCarriedOutIntoACopyPutInThePlaceOfTheHeldFolder) {
    HeldTokenFolder folder(token);
    ASSERT_TRUE(folder.Held());
    standingChangesRetry = GetParam().retry;
    Start();
    EXPECT_EQ(ReplaceWhileRemovalsFail(2), "present");
    ASSERT_EQ(StandingRecords(), 1u);
    ASSERT_TRUE(Eventually([&] { return Tries() >= GetParam().triesBefore; }, 10s)) << "tried again in vain";
    folder.Displace();
    SystemCallFaults::Stop();
    const auto copyBefore = SortedSlotObjects();
    const std::size_t before = Tries();

    std::vector<std::uint8_t> challenge(32, 0x5A);
    cch->SignChlg_SignTheCertificate(false, challenge);
    EXPECT_TRUE(Eventually([&] { return Tries() >= before + GetParam().triesAfter; }, 10s));

    std::size_t said = 0;
    for (const auto& line : capture.Lines()) {
        if (line.text == folder.HeldBack()) {
            ++said;
            EXPECT_EQ(line.level, ara::log::LogLevel::kWarn);
        }
    }
    EXPECT_EQ(said, 1u);
    EXPECT_EQ(StandingRecords(), 1u);
    EXPECT_EQ(SortedSlotObjects(), copyBefore) << "the copy was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Tried, DisplacedFolderTest,
    // No timed retry comes before the folder is swapped: the signing is the
    // first try after it. Or tries in vain every 100 ms and more, twice
    // before the swap and twice after it.
    ::testing::Values(DisplacedFolderCase{"AtTheFirstTry", 1h, 0, 1},
                      DisplacedFolderCase{"AfterTriesInVain", 100ms, 2, 2}),
    [](const ::testing::TestParamInfo<DisplacedFolderCase>& info) { return std::string(info.param.name); });

// A reset that the token stops once it has begun stands when its lock ends;
// the medium works again and a signing carries the reset out before the
// state machine has recomputed its state. What the reset did was decided
// under the lock that made it: it is answered, and logged, as carried out.
TEST_F(StandingChangeTest, AResetsAnswerIsDecidedUnderTheLockThatMadeIt) {
    token.SeedContract(4);
    // No timed retry: the signing is the one that carries the reset out.
    standingChangesRetry = 1h;
    Start();
    cch->RegisterCallbackRoutine(pnc::pnc_utilities::COMMON_ROUTINE_ACTION_TYPE::E_CRAT_FactoryResetTrigger,
                                 boost::any(std::function<bool()>([&] {
                                     SystemCallFaults::Stop();
                                     std::vector<std::uint8_t> challenge(32, 0x5A);
                                     cch->SignChlg_SignTheCertificate(false, challenge);
                                     return true;
                                 })));
    SystemCallFaults::Fail(SystemCallFaults::Call::kObjectRemoval, EIO, token.Directory(), 4, true);

    EXPECT_EQ(Reset(), true);

    EXPECT_EQ(StandingRecords(), 0u) << "the signing carried the reset out";
    EXPECT_TRUE(capture.Contains("CContractsCertificatesHandler::FactoryResetData - SUCCESSFULLY"));
    EXPECT_TRUE(SlotObjects(3).empty());
    EXPECT_TRUE(SlotObjects(4).empty());
    EXPECT_FALSE(HoldsVehicleKey());
    EXPECT_TRUE(ContractNames().empty());
}

}  // namespace
}  // namespace pnc::test
