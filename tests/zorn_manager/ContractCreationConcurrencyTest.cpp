// Two clients create contract elements at the same moment while the handler
// adds the installed contracts itself (as when authentic time arrives): each
// created element is installed from its own upload, and the handler's own
// elements are not taken for creations.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/ContractRoad.h"

namespace pnc::test {
namespace {

class ContractCreationConcurrencyTest : public ContractRoad {};

TEST_F(ContractCreationConcurrencyTest, TwoCreationsInParallelKeepTheirOwnReferences) {
    SeedCaptureCredentials();
    token.SeedContract(0);
    Start();
    ASSERT_EQ(ContractNames(), std::vector<std::string>{"0"});
    // The outcome tells the uploads apart: the capture installs, its cut-off start does not.
    const std::string whole = Upload(CaptureBytes());
    const std::string cut = Upload(CaptureBytes().substr(0, 1500));
    Answer intoThree;
    Answer intoFive;
    {
        BoundedThread first([&] { intoThree = PostContract("3", whole); });
        BoundedThread second([&] { intoFive = PostContract("5", cut); });
        BoundedThread own([&] {
            for (int round = 0; round < 20; ++round) {
                contractsHandler->AddPreExistingContractsToServer();
            }
        });
        first.Join(std::chrono::seconds(120));
        second.Join(std::chrono::seconds(120));
        own.Join(std::chrono::seconds(120));
    }
    ASSERT_EQ(intoThree.status, 201);
    ASSERT_EQ(intoFive.status, 201);
    EXPECT_EQ(intoThree.body["contractCertificateRef"]["uri"], whole);
    EXPECT_EQ(intoThree.body["contractCertificateState"], "present");
    EXPECT_EQ(intoFive.body["contractCertificateRef"]["uri"], cut);
    EXPECT_EQ(intoFive.body["contractCertificateState"], "failedInvalidInstallation");
    EXPECT_EQ(SlotObjects(3).size(), 4u);
    EXPECT_TRUE(SlotObjects(5).empty());
    EXPECT_EQ(Noted("event"), std::vector<std::string>{"event 3"}) << "one installation, no other processing";
    for (const auto& contract : ContractElements()) {
        const bool created = contract->GetUri().ToString() == intoThree.body["uri"] ||
                             contract->GetUri().ToString() == intoFive.body["uri"];
        if (!created) {
            EXPECT_EQ(contract->GetContractCertificateState(), "present") << contract->GetName();
            EXPECT_FALSE(contract->HasField("contractCertificateRef")) << contract->GetName();
        }
    }
}

}  // namespace
}  // namespace pnc::test
