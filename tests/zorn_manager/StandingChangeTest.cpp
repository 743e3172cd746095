// A contract replacement that the token stops while the process runs: the
// removals that SoftHSM2 makes failing, as on a medium that fails there
// (SystemCallFaults), in a process that holds its token connection for its
// life as pnc-app does, so that SoftHSM2 never reads its files again on its
// own. What the process shows meanwhile is what the token can do, and once
// the medium works again the process carries the change out itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crypto/TeeConnectionScope.h"
#include "crypto/TokenChange.h"
#include "crypto/TokenChangeRecovery.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/SystemCallFaults.h"
#include "tests/zorn_manager/ContractRoad.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope;

const std::string kCaptureEmaid = "UKSWI123456789A";
const std::vector<std::string> kSlot3 = {"5_33", "5_43", "5_53", "5_63"};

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
    EXPECT_EQ(SortedSlotObjects(), kSlot3);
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
    EXPECT_EQ(SortedSlotObjects(), kSlot3) << "one object each";
    EXPECT_EQ(HeldEmaid(), kCaptureEmaid);
}

}  // namespace
}  // namespace pnc::test
