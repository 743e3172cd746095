#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/ScopedEnvironment.h"
#include "tests/common/ScratchEtcDir.h"

namespace {

using pnc::test::ScratchEtcDir;

[[noreturn]] void ExitWhileAScratchFolderLives() {
    const ScratchEtcDir etc;
    std::exit(0);
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// A process that ends on purpose (std::exit, as the process of a death test
// does) runs no destructor of its objects: its scratch folder goes all the
// same, and the folder of the process it was forked from stays.
TEST(ScratchEtcDir, TheFolderOfAProcessThatExitsGoesWithIt) {
    std::string pattern = (std::filesystem::temp_directory_path() / "scratch-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path temporary = pattern;
    {
        const pnc::test::ScopedEnvironment tmpdir("TMPDIR", temporary.string());
        const ScratchEtcDir forkedFrom;
        GTEST_FLAG_SET(death_test_style, "fast");
        EXPECT_EXIT(ExitWhileAScratchFolderLives(), ::testing::ExitedWithCode(0), "");
        const std::string forkedFromFolder = std::filesystem::path(forkedFrom.Path()).filename().string();
        EXPECT_EQ(FolderEntries(temporary), std::vector<std::string>{forkedFromFolder});
    }
    EXPECT_TRUE(FolderEntries(temporary).empty());
    std::filesystem::remove_all(temporary);
}

}  // namespace
