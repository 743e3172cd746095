// The hold of one process on SoftHSM2's token folder: flock on the folder
// itself, with a file in it that names the holder for whoever is refused.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/pkcs11/SoftHsmTokenLock.h"
#include "tests/common/ReadFile.h"

namespace pnc::platform {
namespace {

class SoftHsmTokenLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = (std::filesystem::temp_directory_path() / "pnc-token-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(path.data()), nullptr);
        folder = path;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
};

// flock holds per open file: a second hold in this process is refused as one
// in another process would be.
TEST_F(SoftHsmTokenLockTest, OneHolderAtATimeAndTheRefusedOneIsToldWho) {
    {
        const SoftHsmTokenLock first(folder);
        ASSERT_TRUE(first.Held());
        EXPECT_FALSE(first.InUse());
        EXPECT_EQ(first.InUseText(), "");

        const SoftHsmTokenLock second(folder);
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.InUse());
        EXPECT_EQ(second.InUseText(),
                  "the token folder " + folder + " is in use by process " + std::to_string(::getpid()));
        EXPECT_EQ(second.Problem(), "");
    }
    const SoftHsmTokenLock after(folder);
    EXPECT_TRUE(after.Held()) << "the hold ends with its object";
}

// A pid that no living process has (left by a holder that was killed) or
// none at all names no one.
TEST_F(SoftHsmTokenLockTest, AHolderWithoutALivingPidIsAnotherProcess) {
    const SoftHsmTokenLock first(folder);
    ASSERT_TRUE(first.Held());
    for (const char* text : {"", "0\n", "not a pid\n", "2147483646\n"}) {
        SCOPED_TRACE(text);
        std::ofstream(folder + "/" + SoftHsmTokenLock::kFile, std::ios::trunc) << text;
        const SoftHsmTokenLock second(folder);
        EXPECT_EQ(second.InUseText(), "the token folder " + folder + " is in use by another process");
    }
}

// The file that names the holder is no part of the hold: removed, replaced
// by another file or by a link, the folder stays held, and whoever is refused
// is told so without a name.
TEST_F(SoftHsmTokenLockTest, ThePidFileRemovedOrReplacedEndsNoHold) {
    const std::string pidFile = folder + "/" + SoftHsmTokenLock::kFile;
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"removed", [&] { std::filesystem::remove(pidFile); }},
        {"replaced", [&] { std::ofstream(pidFile + ".new") << "not a pid\n"; std::filesystem::rename(pidFile + ".new", pidFile); }},
        {"a link", [&] { std::filesystem::remove(pidFile); std::filesystem::create_symlink("/dev/null", pidFile); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        {
            const SoftHsmTokenLock first(folder);
            ASSERT_TRUE(first.Held());
            change.change();
            const SoftHsmTokenLock second(folder);
            EXPECT_FALSE(second.Held());
            EXPECT_TRUE(second.InUse());
            EXPECT_EQ(second.Problem(), "");
            EXPECT_EQ(second.InUseText(), "the token folder " + folder + " is in use by another process");
        }
        std::filesystem::remove(pidFile);
        EXPECT_TRUE(SoftHsmTokenLock(folder).Held()) << "the hold ended with its object";
    }
}

// SoftHSM2 opens the token folder by its path; the hold keeps the folder it
// locked. Moved away with a copy put in its place, the holder learns that it
// no longer holds what the path names, and the copy, whose pid file names the
// holder and its folder, is refused to others while the holder holds it.
TEST_F(SoftHsmTokenLockTest, ACopyPutInThePlaceOfTheHeldFolderIsNoneOfItsHolds) {
    namespace fs = std::filesystem;
    const std::string tokens = folder + "/tokens";
    const std::string moved = folder + "/tokens.moved";
    fs::create_directory(tokens);
    std::optional<SoftHsmTokenLock> holder(std::in_place, tokens);
    ASSERT_TRUE(holder->Held());
    EXPECT_EQ(SoftHsmTokenLock::Displaced(), "");

    fs::rename(tokens, moved);
    const std::string displaced =
        "the token folder " + tokens + " no longer names the folder this process holds, which is now " + moved;
    EXPECT_EQ(SoftHsmTokenLock::Displaced(), displaced) << "nothing in its place";
    fs::copy(moved, tokens);
    EXPECT_EQ(SoftHsmTokenLock::Displaced(), displaced) << "a copy in its place";
    {
        const SoftHsmTokenLock other(tokens);
        EXPECT_FALSE(other.Held());
        EXPECT_EQ(other.InUseText(), "the token folder " + tokens + " is a copy of the token folder " + moved +
                                         ", which process " + std::to_string(::getpid()) + " holds");
    }

    fs::remove_all(tokens);
    fs::rename(moved, tokens);
    EXPECT_EQ(SoftHsmTokenLock::Displaced(), "") << "put back";
    holder.reset();
    EXPECT_EQ(SoftHsmTokenLock::Displaced(), "") << "no hold, nothing displaced";
}

// `cp -a var var2`: a copy elsewhere of a held folder, whose pid file names
// the holder and the folder it holds, is a folder of its own while the
// holder runs on the original. A pid file that names no path (an older
// holder's) counts every copy as standing in the place of its folder.
TEST_F(SoftHsmTokenLockTest, ACopyElsewhereOfAHeldFolderIsHeldWhileTheOriginalIsHeld) {
    namespace fs = std::filesystem;
    const std::string tokens = folder + "/var/tokens";
    const std::string copy = folder + "/var2/tokens";
    fs::create_directories(tokens);
    fs::create_directories(folder + "/var2");
    const SoftHsmTokenLock holder(tokens);
    ASSERT_TRUE(holder.Held());
    fs::copy(tokens, copy);
    {
        const SoftHsmTokenLock other(copy);
        EXPECT_TRUE(other.Held()) << other.InUseText();
        EXPECT_FALSE(other.InUse());
        EXPECT_EQ(SoftHsmTokenLock::Displaced(), "") << "the original still stands at its path";
    }

    // The pid file as a holder that names its folder but not its path writes it.
    const std::string text = test::ReadFile(tokens + "/" + SoftHsmTokenLock::kFile);
    const std::size_t pid_and_folder = text.find('\n', text.find('\n') + 1) + 1;
    ASSERT_LT(pid_and_folder, text.size()) << text;
    std::ofstream(copy + "/" + SoftHsmTokenLock::kFile, std::ios::trunc) << text.substr(0, pid_and_folder);
    const SoftHsmTokenLock other(copy);
    EXPECT_FALSE(other.Held());
    EXPECT_EQ(other.InUseText(), "the token folder " + copy + " is a copy of the token folder " + tokens +
                                     ", which process " + std::to_string(::getpid()) + " holds");
}

// A copy whose pid file names a holder that no longer holds the folder it
// names (the holder ended, or its pid went to another process) is a folder
// of its own.
TEST_F(SoftHsmTokenLockTest, ACopyOfAFolderThatNoOneHoldsIsHeld) {
    const std::string pidFile = folder + "/" + SoftHsmTokenLock::kFile;
    for (const std::string& text :
         {std::to_string(::getpid()) + "\n1:1\n", std::string("2147483646\n1:1\n"), std::string("1\n")}) {
        SCOPED_TRACE(text);
        std::ofstream(pidFile, std::ios::trunc) << text;
        const SoftHsmTokenLock copy(folder);
        EXPECT_TRUE(copy.Held());
        EXPECT_EQ(SoftHsmTokenLock::Displaced(), "");
    }
}

TEST_F(SoftHsmTokenLockTest, AFolderThatIsMissingIsAProblemNamingIt) {
    const SoftHsmTokenLock missing(folder + "/absent");
    EXPECT_FALSE(missing.Held());
    EXPECT_FALSE(missing.InUse());
    EXPECT_EQ(missing.Problem(), "cannot open " + folder + "/absent: No such file or directory");
}

TEST_F(SoftHsmTokenLockTest, AMovedHoldStaysHeld) {
    SoftHsmTokenLock first(folder);
    const SoftHsmTokenLock moved(std::move(first));
    EXPECT_TRUE(moved.Held());
    EXPECT_TRUE(SoftHsmTokenLock(folder).InUse());
}

}  // namespace
}  // namespace pnc::platform
