// The test setting PNC_TEST_EXIT_AFTER_WRITE ends the process right after
// the chosen write of the first credential change, and nowhere else. Each
// case runs in a child process (a death test) over a store of its own; the
// parent reads what the child's writes left. A cut of the power in the
// process refuses the writes after the chosen one instead; a chosen token
// sync, removal or relabelling fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/faults/RelabelFaultPoint.h"
#include "platform/faults/RemovalFaultPoint.h"
#include "platform/faults/TokenSyncFaultPoint.h"
#include "platform/faults/WriteFaultPoint.h"
#include "platform/per/ExceptionPhysicalStorageError.h"
#include "platform/per/KeyValueStorage.h"
#include "tests/common/TemporaryDataDir.h"

namespace {

using pnc::platform::WriteFaultPoint;

// The limit of 2 is set before the child starts, so the child inherits it. The parent then opens
// the store anew and sees what reached the disk, not what the child held in memory.
class WriteFaultPointTest : public ::testing::Test {
protected:
    WriteFaultPointTest() { ::setenv("PNC_TEST_EXIT_AFTER_WRITE", "2", 1); }
    ~WriteFaultPointTest() override { ::unsetenv("PNC_TEST_EXIT_AFTER_WRITE"); }

    // The keys the child's writes left in the store.
    std::vector<std::string> StoredKeys() const { return ara::per::KeyValueStorage("Store").GetAllKeys(); }

    pnc::test::TemporaryDataDir data;
};

// The value repeats the key, since the tests look only at which keys are left.
void Write(ara::per::KeyValueStorage& store, const std::string& key) { store.SetValue(key, ara::per::KvsType(key)); }

// The count runs "before" 0, "first" 1, "second" 2, and there the process ends, so "third" is
// never written. If the nested change restarted the count or closed the outer change on leaving,
// "second" would not be the second counted write and the child would reach exit(0).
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
    // The second key is expected too: the process ends after the chosen write, not in place of it.
    EXPECT_EQ(StoredKeys(), (std::vector<std::string>{"before", "first", "second"}));
}

// Each child must reach exit(0). With the limit 3 the change makes only two writes. With a change
// before it, "one" would be the second write if the count ran on from the first change. An empty
// limit and one that is no number both mean no limit.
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
    // The parent itself opens no change, so each child starts with its first change still ahead of
    // it.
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
    // In the first row the recovery ends the process at "recovered 2", before the change begins.
    // In the second, three recovery writes pass without using up the limit of 1, and "changed 1"
    // ends the process. In the third, three writes stay below the limit of 4, so all five keys are
    // there and the status is 0.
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
        // The keys come back sorted and not in the order of writing, which is why "changed 1"
        // stands before "recovered 1" although it was written later.
        EXPECT_EQ(StoredKeys(), c.kept) << c.name;
        // The store is emptied for the next row, whose expected keys would otherwise be mixed with
        // those of this one.
        const auto keys = StoredKeys();
        ara::per::KeyValueStorage store("Store");
        for (const auto& key : keys) {
            store.RemoveKey(key);
        }
    }
    ::unsetenv("PNC_TEST_EXIT_AFTER_RECOVERY_WRITE");
}

// Runs in the test process itself, without a child: after the cut the process lives on and sees
// its writes fail, as code does that still runs while the storage is gone.
TEST(WriteFaultPointCutTest, ACutRefusesEveryLaterWriteOfTheProcessUntilThePowerIsBack) {
    pnc::test::TemporaryDataDir data;
    ara::per::KeyValueStorage store("Store");
    // Writes the keys, or sees each refused once the power is cut.
    const auto write = [&](const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            // Refuses picks the expected outcome, so this helper checks only that the answer and
            // the write agree. Where the cut falls is settled by the list of kept keys at the end
            // of the round.
            if (WriteFaultPoint::Refuses()) {
                EXPECT_THROW(Write(store, key), ara::per::ExceptionPhysicalStorageError) << key;
            } else {
                Write(store, key);
            }
        }
    };
    // In the first row the change's third write and all of the recovery's are refused, because a
    // cut outlasts the scope it came from. In the second the change's three writes pass uncounted,
    // and only "recovered 3" is lost.
    const struct {
        const char* name;
        WriteFaultPoint::Scope scope;
        std::vector<std::string> kept;
    } cases[] = {
        {"the change's second write", WriteFaultPoint::Scope::kChange,
         {"before", "changed 1", "changed 2", "power back"}},
        {"the recovery's second write", WriteFaultPoint::Scope::kRecovery,
         {"before", "changed 1", "changed 2", "changed 3", "power back", "recovered 1", "recovered 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing keys works here because the round before ended with the power back.
        for (const auto& key : store.GetAllKeys()) {
            store.RemoveKey(key);
        }
        // The cut comes after the second write counted in the chosen scope, so that write is still
        // stored. Set anew for each round, it counts from there.
        WriteFaultPoint::CutNext(c.scope, 2);
        write({"before"});  // neither change nor recovery: never counted
        {
            const WriteFaultPoint::Change change;
            write({"changed 1", "changed 2", "changed 3"});
        }
        {
            const WriteFaultPoint::Recovery recovery;
            write({"recovered 1", "recovered 2", "recovered 3"});
        }
        // Both scopes are closed by now, yet writes are still refused; leaving a scope does not
        // restore the power, only PowerBack does.
        EXPECT_TRUE(WriteFaultPoint::Refuses());
        WriteFaultPoint::PowerBack();
        write({"power back"});
        EXPECT_EQ(store.GetAllKeys(), c.kept);
    }
}

// The three fault points have functions of the same shape, so one table of function pointers runs
// them all through the same steps.
TEST(ChosenFaultTest, TheChosenSyncRemovalOrRelabellingFailsAloneOrWithEveryLaterOne) {
    using pnc::platform::RelabelFaultPoint;
    using pnc::platform::RemovalFaultPoint;
    using pnc::platform::TokenSyncFaultPoint;
    const struct {
        const char* name;
        void (*choose)(unsigned long, bool);
        bool (*fails)();
        unsigned long (*counted)();
    } points[] = {
        {"token sync", TokenSyncFaultPoint::FailSync, TokenSyncFaultPoint::Fails, TokenSyncFaultPoint::Counted},
        {"token removal", RemovalFaultPoint::RefuseTokenRemoval, RemovalFaultPoint::RefusesTokenRemoval,
         RemovalFaultPoint::TokenRemovals},
        {"relabelling", RelabelFaultPoint::RefuseRelabel, RelabelFaultPoint::RefusesRelabel,
         RelabelFaultPoint::Relabels},
    };
    for (const auto& point : points) {
        for (const bool later_ones : {false, true}) {
            SCOPED_TRACE(std::string(point.name) + (later_ones ? ", later ones too" : ""));
            // Chooses the second event. Out of four, the second fails, and the third and fourth
            // fail only when later ones are included: {false, true, false, false} or {false, true,
            // true, true}.
            point.choose(2, later_ones);
            std::vector<bool> failed;
            for (int event = 0; event < 4; ++event) {
                failed.push_back(point.fails());
            }
            EXPECT_EQ(failed, (std::vector<bool>{false, true, later_ones, later_ones}));
            // Asking is what counts an event, failed or not. Getting 4 again in the second round
            // shows that choosing also starts the count afresh.
            EXPECT_EQ(point.counted(), 4u);
        }
        // Zero chooses no event. The choice is shared by the whole process, so leaving it set
        // could make a later test fail.
        point.choose(0, false);
        EXPECT_FALSE(point.fails()) << point.name;
    }
}

}  // namespace
