// A client deletes the contract that an element of slot 3 shows while another
// installs a new contract into the same slot, or the same contract once more,
// the deletion some milliseconds after the creation or before it: afterwards
// the token's slot and the elements agree, and the new contract stays
// whenever its element says "present".
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/certificate_handler/TokenListing.h"
#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/ContractRoad.h"

namespace pnc::test {
namespace {

const std::string kCaptureEmaid = "UKSWI123456789A";

// The deletion's delay after the creation's start, in milliseconds; below 0
// the deletion comes first.
class ContractDeletionRaceTest : public ContractRoad, public ::testing::WithParamInterface<int> {
protected:
    // The EMAID of the contract certificate in slot 3; empty when there is none.
    std::string SlotEmaid() const {
        for (const auto& object : action_test::Pkcs11ToolObjects(token)) {
            if (object.kind == "Certificate" && object.label == "5_53") {
                return object.id;
            }
        }
        return "";
    }

    // The element of `old` deleted while the capture's contract is installed
    // into slot 3, in the order of the parameter; the creation's answer.
    Answer InstallWhileDeleting(const std::string& old) {
        const std::string location = Upload(CaptureBytes());
        const auto remove = [&] { Request("POST", old, R"({"contractCertificateState":"deleteContract"})"); };
        Answer created;
        if (GetParam() < 0) {
            remove();
            created = PostContract("3", location);
        } else {
            BoundedThread install([&] { created = PostContract("3", location); });
            std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
            remove();
            install.Join(std::chrono::seconds(120));
        }
        return created;
    }

    // The slot holds a whole contract or none, which every element that
    // says "present" shows; the new contract stayed if its element says so.
    void ExpectTheSlotAsTheElementsShowIt(const Answer& created) const {
        const std::string held = SlotEmaid();
        const auto objects = SlotObjects(3);
        EXPECT_TRUE(objects.empty() || objects.size() == 4u) << "a whole contract or none";
        for (const auto& element : ContractElements()) {
            if (element->GetName() == "3" && element->GetContractCertificateState() == "present") {
                EXPECT_EQ(element->GetContractId(), held) << "an element shows what the slot holds";
            }
        }
        const auto mine = ContractElement(created.body.value("uri", ""));
        ASSERT_NE(mine, nullptr);
        if (mine->GetContractCertificateState() == "present") {
            EXPECT_EQ(held, kCaptureEmaid) << "the new contract stayed";
        }
    }
};

TEST_P(ContractDeletionRaceTest, TheDeletionOfTheOldContractNeverRemovesTheNewOne) {
    SeedCaptureCredentials();
    token.SeedContract(3);
    Start();
    const auto before = ContractElements();
    ASSERT_EQ(before.size(), 1u);
    const Answer created = InstallWhileDeleting(before.front()->GetUri().ToString());
    ASSERT_EQ(created.status, 201);
    ExpectTheSlotAsTheElementsShowIt(created);
}

// The contract installed again is the one the deleted element stands for:
// same EMAID, same validity, yet another installation.
TEST_P(ContractDeletionRaceTest, TheDeletionOfAnEarlierInstallationNeverRemovesTheSameContractInstalledAgain) {
    SeedCaptureCredentials();
    token.SeedContract(3);
    Start();
    const Answer first = PostContract("3", Upload(CaptureBytes()));
    ASSERT_EQ(first.status, 201);
    const auto before = ContractElement(first.body.value("uri", ""));
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->GetContractCertificateState(), "present");
    const Answer created = InstallWhileDeleting(before->GetUri().ToString());
    ASSERT_EQ(created.status, 201);
    ExpectTheSlotAsTheElementsShowIt(created);
}

INSTANTIATE_TEST_SUITE_P(DeletionDelays, ContractDeletionRaceTest, ::testing::Values(0, 10, 20, 30, 100, -1));

}  // namespace
}  // namespace pnc::test
