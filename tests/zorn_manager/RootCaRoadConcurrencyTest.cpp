/*
 * Posts two different containers at the same time and checks that neither creation mixes its id or
 * status with the other's. Both must succeed, yet one element remains, and its id must match the
 * stored one. Which of the two remains is left open, since it depends on the order in which they
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/RootCaRoadFixture.h"

namespace pnc::action_test {
namespace {

using RootCaRoadConcurrencyTest = RootCaRoadFixture;

TEST_F(RootCaRoadConcurrencyTest, TwoCreationsAtOnceKeepTheirOwnContainers) {
    Start();
    const std::string first = Upload(Container("C1", {NewRoot("V2G Root A")}, {}));
    const std::string second = Upload(Container("C2", {NewRoot("V2G Root B")}, {NewRoot("PE Root B")}));
    test::RunningMergedServer::Answer firstAnswer{};
    test::RunningMergedServer::Answer secondAnswer{};
    {
        // Each thread writes only its own answer, and both are joined before the answers are read.
        test::BoundedThread one([&] { firstAnswer = Post(first); });
        test::BoundedThread other([&] { secondAnswer = Post(second); });
        one.Join();
        other.Join();
    }
    EXPECT_EQ(firstAnswer.body["rootCertificateContainerId"], "C1") << firstAnswer.body.dump();
    EXPECT_EQ(firstAnswer.body["rootCertificateContainerStatus"], "successful");
    EXPECT_EQ(secondAnswer.body["rootCertificateContainerId"], "C2") << secondAnswer.body.dump();
    EXPECT_EQ(secondAnswer.body["rootCertificateContainerStatus"], "successful");

    // The creation that ran last is the one installed and kept.
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(StoredContainerId(), elements.front()->GetFieldText("rootCertificateContainerId"));
    EXPECT_FALSE(Stored(first));
    EXPECT_FALSE(Stored(second));
    // Both creations must send their event, although only one element is left.
    const auto entries = NewEntries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "event 2"), 2);
}

}  // namespace
}  // namespace pnc::action_test
