#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/settings/Settings.h"

namespace {

using pnc::platform::Settings;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"PNC_DATA_DIR", "PNC_ETC_DIR", "PNC_RUNTIME_DIR", "PNC_TOKEN_PIN", "PNC_TOKEN_PIN_FILE"}) {
            unsetenv(name);
        }
        m_dir = std::filesystem::temp_directory_path() / ("pnc-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path WritePinFile(const std::string& content, mode_t mode) {
        auto path = m_dir / "pin";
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
    setenv("PNC_DATA_DIR", "./var", 1);
    setenv("PNC_ETC_DIR", "/tmp/etc", 1);
    EXPECT_EQ(Settings::RuntimeDir(), "./var/run");
    EXPECT_EQ(Settings::EtcFile("x.json"), "/tmp/etc/x.json");
}

TEST_F(SettingsTest, PinFromPrivateFileWinsOverEnvironment) {
    setenv("PNC_TOKEN_PIN", "11111111", 1);
    setenv("PNC_TOKEN_PIN_FILE", WritePinFile("12345678\n", 0600).c_str(), 1);
    std::string error;
    EXPECT_EQ(Settings::TokenPin(error).value_or(""), "12345678");
}

TEST_F(SettingsTest, PinFileReadableByOthersIsRefused) {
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

}  // namespace
