// A change the token refuses at its first removal, whose record the store
// then refuses to remove as well, never began: the real pnc-app is told to
// refuse both (PNC_TEST_REFUSE_TOKEN_REMOVAL, PNC_TEST_FAIL_STORE_REMOVAL)
// and started again without them; the token then holds the complete old
// credential, nothing staged, unlabelled or recorded is left, and the REST
// elements and the store agree with the token.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/zorn_manager/PowerLossChanges.h"
#include "tests/zorn_manager/PowerLossRig.h"

namespace pnc::test {
namespace {

TEST(DoubleFaultProcessTest, ARootCaContainerRefusedAtItsFirstRemovalWhoseRecordStaysLeavesTheOldContainer) {
    PowerLossRig rig;
    const auto installation = RootCaContainerReplacement(rig);
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the new container could not be made";
    installation.prepare();
    ::setenv("PNC_TEST_REFUSE_TOKEN_REMOVAL", "1", 1);
    ::setenv("PNC_TEST_FAIL_STORE_REMOVAL", "1", 1);
    {
        const auto app = rig.Start();
        installation.change(*app);
        EXPECT_TRUE(
            app->WaitForLine("Token change of root CA container has ended, but the store keeps its record"));
        PowerLossRig::End(*app);
    }
    ::unsetenv("PNC_TEST_REFUSE_TOKEN_REMOVAL");
    ::unsetenv("PNC_TEST_FAIL_STORE_REMOVAL");
    EXPECT_EQ(rig.Records(), std::vector<std::string>{"tokenChange/root CA container"}) << "the store kept the record";

    const auto app = rig.Start();
    EXPECT_EQ(installation.judge(*app), PowerLossRig::Outcome::Old);
    rig.ExpectNothingLeftOver("after the start");
}

}  // namespace
}  // namespace pnc::test
