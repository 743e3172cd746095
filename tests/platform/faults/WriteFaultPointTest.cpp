// The test setting PNC_TEST_EXIT_AFTER_WRITE ends the process right after
// the chosen write of the first credential change, and nowhere else. Each
// case runs in a child process (a death test) over a store of its own; the
// parent reads what the child's writes left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/faults/WriteFaultPoint.h"
#include "platform/per/KeyValueStorage.h"
#include "tests/common/TemporaryDataDir.h"

namespace {

using pnc::platform::WriteFaultPoint;

class WriteFaultPointTest : public ::testing::Test {
protected:
    WriteFaultPointTest() { ::setenv("PNC_TEST_EXIT_AFTER_WRITE", "2", 1); }
    ~WriteFaultPointTest() override { ::unsetenv("PNC_TEST_EXIT_AFTER_WRITE"); }

    // The keys the child's writes left in the store.
    std::vector<std::string> StoredKeys() const { return ara::per::KeyValueStorage("Store").GetAllKeys(); }

    pnc::test::TemporaryDataDir data;
};

void Write(ara::per::KeyValueStorage& store, const std::string& key) { store.SetValue(key, ara::per::KvsType(key)); }

TEST_F(WriteFaultPointTest, TheProcessEndsRightAfterTheChosenWriteOfTheFirstChange) {
    EXPECT_EXIT(
        {
            ara::per::KeyValueStorage store("Store");
            Write(store, "before");  // no change yet: not counted
            const WriteFaultPoint::Change change;
            {
                const WriteFaultPoint::Change nested;  // part of the same change
                Write(store, "first");
            }
            Write(store, "second");
            Write(store, "third");
            std::exit(0);
        },
        ::testing::ExitedWithCode(WriteFaultPoint::kExitStatus), "");
    EXPECT_EQ(StoredKeys(), (std::vector<std::string>{"before", "first", "second"}));
}

TEST_F(WriteFaultPointTest, WritesOutsideTheFirstChangeNeverEndTheProcess) {
    const struct {
        const char* name;
        const char* limit;
        bool second_change;
    } cases[] = {
        {"limit beyond the change's writes", "3", false},
        {"only the first change counts", "2", true},
        {"no limit", "", false},
        {"a limit that is no number", "two", false},
    };
    for (const auto& c : cases) {
        ::setenv("PNC_TEST_EXIT_AFTER_WRITE", c.limit, 1);
        EXPECT_EXIT(
            {
                ara::per::KeyValueStorage store("Store");
                if (c.second_change) {
                    const WriteFaultPoint::Change first;
                    Write(store, "first change");
                }
                const WriteFaultPoint::Change change;
                Write(store, "one");
                Write(store, "two");
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

// The recovery at start counts its own writes with its own setting, and
// leaves the first change its count.
TEST_F(WriteFaultPointTest, TheRecoveryCountsItsWritesApart) {
    const struct {
        const char* name;
        const char* changeLimit;
        const char* recoveryLimit;
        int status;
        std::vector<std::string> kept;
    } cases[] = {
        {"the recovery's second write", "", "2", WriteFaultPoint::kExitStatus, {"recovered 1", "recovered 2"}},
        {"the change's first write after a recovery", "1", "", WriteFaultPoint::kExitStatus,
         {"changed 1", "recovered 1", "recovered 2", "recovered 3"}},
        {"a recovery limit beyond its writes", "", "4", 0,
         {"changed 1", "changed 2", "recovered 1", "recovered 2", "recovered 3"}},
    };
    for (const auto& c : cases) {
        ::setenv("PNC_TEST_EXIT_AFTER_WRITE", c.changeLimit, 1);
        ::setenv("PNC_TEST_EXIT_AFTER_RECOVERY_WRITE", c.recoveryLimit, 1);
        EXPECT_EXIT(
            {
                ara::per::KeyValueStorage store("Store");
                {
                    const WriteFaultPoint::Recovery recovery;
                    for (const char* key : {"recovered 1", "recovered 2", "recovered 3"}) {
                        Write(store, key);
                    }
                }
                const WriteFaultPoint::Change change;
                Write(store, "changed 1");
                Write(store, "changed 2");
                std::exit(0);
            },
            ::testing::ExitedWithCode(c.status), "")
            << c.name;
        EXPECT_EQ(StoredKeys(), c.kept) << c.name;
        const auto keys = StoredKeys();
        ara::per::KeyValueStorage store("Store");
        for (const auto& key : keys) {
            store.RemoveKey(key);
        }
    }
    ::unsetenv("PNC_TEST_EXIT_AFTER_RECOVERY_WRITE");
}

}  // namespace
