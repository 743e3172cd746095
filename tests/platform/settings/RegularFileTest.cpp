// Files the process reads whole: only a regular file within its bound is
// read, and nothing that is no file (a FIFO without a writer, a device without
// end) holds the reader up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/settings/RegularFile.h"

namespace {

using pnc::platform::RegularFile;
using Outcome = RegularFile::Outcome;

// Each test works in a scratch folder named after the process id, so test processes running at
// once do not share files, and it is removed again after the test.
class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("pnc-regular-file-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path Write(const char* name, const std::string& content) {
        const auto path = m_dir / name;
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the path is returned. Binary mode keeps the byte count exact, which the cases at
        // the bound depend on.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::filesystem::path m_dir;
};

TEST_F(RegularFileTest, OnlyARegularFileWithinTheBoundIsRead) {
    constexpr std::size_t kBound = 16;
    struct Case {
        const char* name;
        // It runs in the loop just before the read, not when the table is built, so a case may use
        // what an earlier one left in the folder.
        std::function<std::string()> make;  // the path to read
        Outcome outcome;
        std::string text;
        const char* problem;
    };
    // A read file has its text and no problem, and every other outcome has a problem and no text.
    // With the bound at 16, sixteen bytes are read whole, while seventeen give kTooLarge and not a
    // cut-off text.
    const Case cases[] = {
        {"regular", [&] { return Write("plain", "line\n").string(); }, Outcome::kRead, "line\n", ""},
        {"empty", [&] { return Write("empty", "").string(); }, Outcome::kRead, "", ""},
        {"at the bound", [&] { return Write("full", std::string(kBound, 'x')).string(); }, Outcome::kRead,
         std::string(kBound, 'x'), ""},
        {"one byte beyond", [&] { return Write("over", std::string(kBound + 1, 'x')).string(); }, Outcome::kTooLarge,
         "", "is larger than 16 bytes"},
        {"link to a regular file",
         [&] {
             std::filesystem::create_symlink(Write("target", "linked"), m_dir / "link");
             return (m_dir / "link").string();
         },
         Outcome::kRead, "linked", ""},
        {"missing", [&] { return (m_dir / "absent").string(); }, Outcome::kMissing, "", "cannot be read"},
        {"dangling link",
         [&] {
             std::filesystem::create_symlink(m_dir / "nowhere", m_dir / "dangling");
             return (m_dir / "dangling").string();
         },
         Outcome::kMissing, "", "cannot be read"},
        {"FIFO without a writer",
         [&] {
             const auto path = m_dir / "fifo";
             // The lambda returns a string, so the ASSERT form, which returns void, cannot be used
             // here.
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path.string();
         },
         Outcome::kNotRegular, "", "is no regular file"},
        {"link to a FIFO",
         [&] {
             // Points at the FIFO made by the case before. Without that one the link would dangle
             // and the outcome would be kMissing, so the order of the two cases counts.
             std::filesystem::create_symlink(m_dir / "fifo", m_dir / "fifo-link");
             return (m_dir / "fifo-link").string();
         },
         Outcome::kNotRegular, "", "is no regular file"},
        {"endless device", [] { return std::string("/dev/zero"); }, Outcome::kNotRegular, "", "is no regular file"},
        {"folder", [&] { return m_dir.string(); }, Outcome::kNotRegular, "", "is no regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RegularFile file = RegularFile::Read(c.make(), kBound);
        EXPECT_EQ(file.GetOutcome(), c.outcome);
        EXPECT_EQ(file.IsRead(), c.outcome == Outcome::kRead);
        EXPECT_EQ(file.Text(), c.text);
        EXPECT_EQ(file.Problem(), c.problem);
    }
}

TEST_F(RegularFileTest, ItsModeIsTheFiles) {
    // The mode is set explicitly afterwards because the one a new file gets depends on the umask.
    // The expected 0640 holds the permission bits alone, without the file type bits that st_mode
    // carries beside them.
    const auto path = Write("private", "s3cret");
    ::chmod(path.c_str(), 0640);
    EXPECT_EQ(RegularFile::Read(path, 64).Mode(), 0640u);
}

}  // namespace
