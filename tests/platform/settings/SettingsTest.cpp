/*
 * Checks how environment variables become folders, a count, the token PIN and the REST secret. The
 * functions under test are static, so the process environment is the state shared between tests:
 * the fixture clears the variables it lists and provides a scratch folder, and a test that sets
 * another variable unsets it itself. Functions that can refuse a value take an error string by
 * reference, and the tests check both the result and that string. PIN and secret files go through
 * the same helper, which sets the content and the mode that the refusals turn on.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "platform/settings/Settings.h"

namespace {

using pnc::platform::Settings;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before each test, so that neither the caller's shell nor an earlier test in the
        // same process can supply a value where a default or a refusal is expected.
        for (const char* name : {"PNC_DATA_DIR", "PNC_ETC_DIR", "PNC_RUNTIME_DIR", "PNC_TOKEN_PIN", "PNC_TOKEN_PIN_FILE",
                                 "PNC_REST_SECRET_FILE"}) {
            unsetenv(name);
        }
        m_dir = std::filesystem::temp_directory_path() / ("pnc-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Serves for secret files too. The mode is set after writing, so it does not depend on the
    // umask, and a file meant to end up as 0400 can still be written.
    std::filesystem::path WritePinFile(const std::string& content, mode_t mode, const char* name = "pin") {
        auto path = m_dir / name;
        std::ofstream(path) << content;
        ::chmod(path.c_str(), mode);
        return path;
    }

    std::filesystem::path m_dir;
};

TEST_F(SettingsTest, DefaultsAndDerivedPaths) {
    EXPECT_EQ(Settings::DataDir(), "/var/lib/pnc");
    EXPECT_EQ(Settings::RuntimeDir(), "/var/lib/pnc/run");
    EXPECT_EQ(Settings::EtcFile("cdn_conf.json"), "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/cdn_conf.json");
    // Set after the first calls, so the checks below also show that values are not cached.
    // PNC_RUNTIME_DIR stays unset, which is why the runtime folder follows the data folder:
    // "./var" gives "./var/run".
    setenv("PNC_DATA_DIR", "./var", 1);
    setenv("PNC_ETC_DIR", "/tmp/etc", 1);
    EXPECT_EQ(Settings::RuntimeDir(), "./var/run");
    EXPECT_EQ(Settings::EtcFile("x.json"), "/tmp/etc/x.json");
}

TEST_F(SettingsTest, FailedElementsKeptIsAWholeNumberUpToAThousand) {
    struct Case {
        const char* value;  // nullptr: unset
        std::size_t kept;
        bool refused;
    };
    // The whole string must be a number from 0 to 1000: a trailing letter or a leading blank is
    // enough for refusal. A refused value falls back to 5, as an unset one does.
    for (const Case& c : {Case{nullptr, 5, false}, Case{"0", 0, false}, Case{"1000", 1000, false},
                          Case{"1001", 5, true}, Case{"-1", 5, true}, Case{"3x", 5, true}, Case{" 3", 5, true}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value) {
            setenv("PNC_FAILED_ELEMENTS_KEPT", c.value, 1);
        } else {
            unsetenv("PNC_FAILED_ELEMENTS_KEPT");
        }
        std::string error;
        EXPECT_EQ(Settings::FailedElementsKept(error), c.kept);
        // Unset and refused both yield 5, so the error string is what tells them apart.
        EXPECT_EQ(!error.empty(), c.refused) << error;
    }
    unsetenv("PNC_FAILED_ELEMENTS_KEPT");
}

TEST_F(SettingsTest, PinFromPrivateFileWinsOverEnvironment) {
    setenv("PNC_TOKEN_PIN", "11111111", 1);
    // The newline that ends the file is not part of the PIN. setenv copies its argument, so the
    // temporary path may go once the call is done.
    setenv("PNC_TOKEN_PIN_FILE", WritePinFile("12345678\n", 0600).c_str(), 1);
    std::string error;
    EXPECT_EQ(Settings::TokenPin(error).value_or(""), "12345678");
}

// The file is the PIN's source whenever it is set; the choice is said only
// when both are set: with one alone there is none.
TEST_F(SettingsTest, ThePinSourceIsTheFileWhenSetAndTheChoiceIsSaidOnlyWhenBothAreSet) {
    // Held in a local because the cases below keep pointers into it.
    const std::string file = WritePinFile("12345678\n", 0600).string();
    struct Case {
        const char* pin;   // nullptr: unset
        const char* file;  // nullptr: unset
        std::string source;
        std::string choice;
    };
    for (const Case& c : {Case{"11111111", file.c_str(), "the file " + file,
                               "the token PIN is read from PNC_TOKEN_PIN_FILE " + file +
                                   "; PNC_TOKEN_PIN is set too and not used"},
                          Case{nullptr, file.c_str(), "the file " + file, ""},
                          Case{"11111111", nullptr, "PNC_TOKEN_PIN", ""}, Case{nullptr, nullptr, "", ""}}) {
        SCOPED_TRACE(std::string(c.pin ? "PIN " : "") + (c.file ? "file" : ""));
        // Both variables are set or unset for every case, so none inherits a value from the case
        // before.
        for (const auto& [name, value] : {std::pair{"PNC_TOKEN_PIN", c.pin}, std::pair{"PNC_TOKEN_PIN_FILE", c.file}}) {
            if (value) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
        EXPECT_EQ(Settings::TokenPinSource(), c.source);
        EXPECT_EQ(Settings::TokenPinChoice(), c.choice);
    }
}

TEST_F(SettingsTest, PinFileReadableByOthersIsRefused) {
    // The content is a PIN that other tests accept, so the mode alone causes the refusal.
    setenv("PNC_TOKEN_PIN_FILE", WritePinFile("12345678", 0644).c_str(), 1);
    std::string error;
    EXPECT_FALSE(Settings::TokenPin(error).has_value());
    EXPECT_NE(error.find("0600"), std::string::npos);
}

TEST_F(SettingsTest, NoPinHasNoBuiltInValue) {
    std::string error;
    EXPECT_FALSE(Settings::TokenPin(error).has_value());
    EXPECT_FALSE(error.empty());
}

const char* const kUnpresentable = "printable ASCII without blanks or '%', at most 8168 bytes";

// Every way the secret file can fail leaves no secret (the REST servers then
// refuse every request) and a reason that names the setting to fix.
TEST_F(SettingsTest, RestSecretOnlyFromAPrivateNonEmptyFile) {
    // With a secret expected, the reason is not looked at; without one, the reason must occur
    // somewhere in the error.
    struct Case {
        const char* name;
        std::optional<std::string> content;  // no file when absent
        mode_t mode;
        std::optional<std::string> secret;  // expected; else refused
        std::string reason;
    };
    // Only the line ending is stripped: "s3cr3t-Token_x\r\n" gives the secret without it, whereas
    // the blank in "s3cret \n" stays and causes the refusal. So "\n" counts as empty, but three
    // blanks count as unpresentable. The last two cases lie on either side of the length limit,
    // 8168 and 8169.
    const Case cases[] = {
        {"private file", "s3cr3t-Token_x\r\n", 0600, "s3cr3t-Token_x", ""},
        {"owner may only read", "s3cr3t", 0400, "s3cr3t", ""},
        {"readable by others", "s3cr3t", 0644, std::nullopt, "needs mode 0600"},
        {"readable by the group", "s3cr3t", 0640, std::nullopt, "needs mode 0600"},
        {"empty", "\n", 0600, std::nullopt, "is empty"},
        {"missing", std::nullopt, 0600, std::nullopt, "cannot be read"},
        // HTTP trims blanks around a header value and percent-decodes it: such a
        // secret would never arrive as it is.
        {"trailing blank", "s3cret \n", 0600, std::nullopt, kUnpresentable},
        {"leading blank", " s3cret", 0600, std::nullopt, kUnpresentable},
        {"only blanks", "   ", 0600, std::nullopt, kUnpresentable},
        {"trailing tab", "s3cret\t", 0600, std::nullopt, kUnpresentable},
        {"percent escape", "s3%41cret", 0600, std::nullopt, kUnpresentable},
        {"not ASCII", "s3cr\xc3\xa9t", 0600, std::nullopt, kUnpresentable},
        {"longest for one head line", std::string(8168, 'k'), 0600, std::string(8168, 'k'), ""},
        {"longer than a head line", std::string(8169, 'k'), 0600, std::nullopt, kUnpresentable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = m_dir / "rest-secret";
        // The cases share one path. A file left at 0400 by one case could not be opened for
        // writing by an ordinary user in the next, and the "missing" case needs the path to be
        // absent.
        std::filesystem::remove(path);
        if (c.content) {
            WritePinFile(*c.content, c.mode, "rest-secret");
        }
        setenv("PNC_REST_SECRET_FILE", path.c_str(), 1);
        std::string error;
        EXPECT_EQ(Settings::RestSecret(error), c.secret);
        if (!c.secret) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_NE(error.find("PNC_REST_SECRET_FILE"), std::string::npos) << error;
            EXPECT_EQ(error.find("s3cr3t"), std::string::npos) << "the secret is never told: " << error;
        }
    }
    unsetenv("PNC_REST_SECRET_FILE");
    std::string error;
    EXPECT_FALSE(Settings::RestSecret(error).has_value()) << "no built-in secret";
    EXPECT_NE(error.find("PNC_REST_SECRET_FILE"), std::string::npos) << error;
}

// Whatever is no regular file of a PIN's or a secret's size is refused
// without waiting on it, with the setting named as for a missing file.
TEST_F(SettingsTest, APinOrSecretFileThatIsNoFileIsRefusedNamingTheSetting) {
    const auto fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // One byte over the limit of 65536, and with mode 0600, so that size is the only ground for
    // refusal.
    const auto large = WritePinFile(std::string(64 * 1024 + 1, 'k'), 0600, "large");
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO", fifo.string(), "is no regular file"},
        {"endless device", "/dev/zero", "is no regular file"},
        {"folder", m_dir.string(), "is no regular file"},
        {"large", large.string(), "is larger than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings point at the same path, so one case checks both readers. The messages are
        // compared whole: the kind of file is the reason given even for a folder or device whose
        // mode is not 0600.
        setenv("PNC_TOKEN_PIN_FILE", c.path.c_str(), 1);
        setenv("PNC_REST_SECRET_FILE", c.path.c_str(), 1);
        std::string pinError;
        EXPECT_FALSE(Settings::TokenPin(pinError).has_value());
        EXPECT_EQ(pinError, "PIN file " + c.path + " " + c.reason);
        std::string secretError;
        EXPECT_FALSE(Settings::RestSecret(secretError).has_value());
        EXPECT_EQ(secretError, "REST client secret file " + c.path + " (PNC_REST_SECRET_FILE) " + c.reason);
    }
}

}  // namespace
