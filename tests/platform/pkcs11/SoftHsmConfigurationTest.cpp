/*
 * Checks which token folder is read from a SoftHSM2 configuration file. The fixture points
 * SOFTHSM2_CONF at a file in a temporary folder of its own, each test writes that file and asks
 * for the folder, and the former value of the variable is put back at the end.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/pkcs11/SoftHsmConfiguration.h"

namespace pnc::platform {
namespace {

constexpr const char* kSoftHsm = "/usr/lib/softhsm/libsofthsm2.so";

class SoftHsmConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so it needs a buffer that can be
        // changed.
        std::string path = (std::filesystem::temp_directory_path() / "softhsm-conf-XXXXXX").string();
        ASSERT_NE(::mkdtemp(path.data()), nullptr);
        m_folder = path;
        const char* conf = std::getenv("SOFTHSM2_CONF");
        // Copied before setenv replaces the value the pointer refers to. No value means the
        // variable was not set, and TearDown then removes it instead of setting it empty.
        m_saved = conf != nullptr ? std::optional<std::string>(conf) : std::nullopt;
        ::setenv("SOFTHSM2_CONF", File().c_str(), 1);
    }
    void TearDown() override {
        if (m_saved) {
            ::setenv("SOFTHSM2_CONF", m_saved->c_str(), 1);
        } else {
            ::unsetenv("SOFTHSM2_CONF");
        }
        std::filesystem::remove_all(m_folder);
    }

    std::string File() const { return m_folder + "/softhsm2.conf"; }
    void Write(const std::string& text) const { std::ofstream(File()) << text; }

private:
    std::string m_folder;
    std::optional<std::string> m_saved;
};

TEST_F(SoftHsmConfigurationTest, TheTokenFolderIsTheOneTheFileNamesForTokensKeptInFiles) {
    // Blanks and a carriage return around the value are dropped and a commented line does not
    // count. A missing backend line counts as tokens kept in files, while the db backend gives no
    // folder even when one is named.
    const struct {
        const char* text;
        std::optional<std::string> folder;
    } cases[] = {
        {"directories.tokendir = /var/tokens\n", "/var/tokens"},
        {"  directories.tokendir=/var/tokens  \r\nlog.level = ERROR\n", "/var/tokens"},
        {"# directories.tokendir = /old\ndirectories.tokendir = /var/tokens\nobjectstore.backend = file\n",
         "/var/tokens"},
        {"objectstore.backend = db\ndirectories.tokendir = /var/tokens\n", std::nullopt},
        {"log.level = ERROR\n", std::nullopt},
        {"directories.tokendir =\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& each : cases) {
        Write(each.text);
        EXPECT_EQ(SoftHsmConfiguration::TokenDirectory(kSoftHsm), each.folder) << each.text;
    }
}

TEST_F(SoftHsmConfigurationTest, AnotherModuleOrNoFileHasNoTokenFolder) {
    Write("directories.tokendir = /var/tokens\n");
    // The file still names a folder, so the module path alone decides here.
    EXPECT_EQ(SoftHsmConfiguration::TokenDirectory("/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so"), std::nullopt);
    std::filesystem::remove(File());
    EXPECT_EQ(SoftHsmConfiguration::TokenDirectory(kSoftHsm), std::nullopt);
}

}  // namespace
}  // namespace pnc::platform
