/*
 * Checks the logging from the level setting to the finished line. Loggers are found by their
 * context name and written to like streams, and a CaptureSink keeps the lines logged while it
 * lives, with context, level and raw text. Standard error gets its own form of the same line with
 * control characters escaped, so some tests read it separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "platform/log/Logging.h"

namespace {

TEST(Logging, LevelNamesAreReadInAnyCaseAndAnUnknownOneIsSaidOnce) {
    using ara::log::LogLevel;
    struct Case {
        const char* setting;
        LogLevel level;
    };
    // The order of the rows matters: "bogus" is the first unknown name and the one reported, while
    // "verbose!" after it falls back to info in silence. An empty setting counts as not set and is
    // not reported.
    const Case cases[] = {{"ERROR", LogLevel::kError}, {"Warn", LogLevel::kWarn}, {"debug", LogLevel::kDebug},
                          {"", LogLevel::kInfo},       {"bogus", LogLevel::kInfo}, {"verbose!", LogLevel::kInfo}};
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        ::setenv("PNC_LOG_LEVEL", c.setting, 1);
        EXPECT_EQ(ara::log::ConfiguredLevel(LogLevel::kInfo), c.level) << c.setting;
    }
    ::unsetenv("PNC_LOG_LEVEL");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "PNC_LOG_LEVEL \"bogus\" is no log level (error, warn, info, debug); using info\n");
}

TEST(Logging, CaptureSeesExactTextsWithContextAndLevel) {
    ara::log::CaptureSink capture;
    auto& logger = ara::log::CreateLogger("TEST", "Test context");
    logger.LogInfo() << "MainComponentsManager::InitPhase_last: aux objects build result = " << true;
    // The one-byte integers are character types to a standard stream, which would print 7 as a
    // control character; here they must appear as numbers.
    logger.LogError() << "value " << std::uint8_t{7} << " " << std::int8_t{-3} << " " << 42u;

    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].context, "TEST");
    EXPECT_EQ(lines[0].level, ara::log::LogLevel::kInfo);
    EXPECT_EQ(lines[0].text, "MainComponentsManager::InitPhase_last: aux objects build result = true");
    EXPECT_EQ(lines[1].text, "value 7 -3 42");
    EXPECT_TRUE(capture.ContainsFragment("build result"));
}

TEST(Logging, StandardErrorEscapesControlCharactersWhileCaptureKeepsThem) {
    ara::log::CaptureSink capture;
    auto& logger = ara::log::CreateLogger("TEST", "Test context");
    // A peer's text that tries to end the line and forge the next one.
    const std::string peer = "WVW\r\n2026-12-14T08:10:33.123Z PNC MCPM error forged\t\x01\x7f";
    testing::internal::CaptureStderr();
    logger.LogError() << "\nReceived: " << peer;
    const std::string written = testing::internal::GetCapturedStderr();

    // The one line break is the end of the line itself, so nothing in the peer's text can begin a
    // second line.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);
    const std::string expected =
        " PNC TEST error \\nReceived: WVW\\r\\n2026-12-14T08:10:33.123Z PNC MCPM error forged\\t\\x01\\x7f\n";
    ASSERT_GE(written.size(), expected.size());
    // Only the end of the output is compared, as the text in front of it is not fixed.
    EXPECT_EQ(written.substr(written.size() - expected.size()), expected);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "\nReceived: " + peer);
}

TEST(Logging, SameContextGivesSameLoggerAndDefaultLoggerExists) {
    auto& first = ara::log::CreateLogger("SAME", "one");
    auto& second = ara::log::CreateLogger("SAME", "two");
    // The name alone identifies a logger; asking again with another description gives the first
    // object back.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(ara::log::DefaultLogger().Context(), "DFLT");
}

TEST(Logging, LinesOfManyThreadsStayWhole) {
    ara::log::CaptureSink capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            // Every thread asks for the logger by the same name, so the lookup is shared between
            // threads as well as the writing.
            auto& logger = ara::log::CreateLogger("THR", "threads");
            for (int i = 0; i < 100; ++i) {
                logger.LogDebug() << "thread " << t << " line " << i;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 8 threads with 100 lines each give 800, so no line is lost. The count of one exact text
    // shows that it was neither split nor repeated.
    EXPECT_EQ(capture.Lines().size(), 800u);
    EXPECT_EQ(capture.Count("thread 3 line 99"), 1u);
}

}  // namespace
