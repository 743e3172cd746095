#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/zorn/Header.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(Header, NamesCompareWithoutLetterCaseAndKeepTheOrderTheyCameIn) {
    zorn::Header header;
    header.SetField("Content-Type", "application/json");
    header.SetField("X-Note", "first");
    header.SetField("content-type", "application/x-pnc");
    header.SetField("x-NOTE", "second");
    header.SetField("Accept", "*/*");
    EXPECT_EQ(header.GetFields(),
              (Fields{{"Content-Type", "application/x-pnc"}, {"X-Note", "second"}, {"Accept", "*/*"}}));
    EXPECT_TRUE(header.HasField("CONTENT-TYPE"));
    EXPECT_EQ(header.GetField("x-note"), "second");
    EXPECT_FALSE(header.HasField("Content-Typ"));
    EXPECT_EQ(header.GetField("Content-Length"), "");
    const zorn::Header copy = header;
    header.SetField("accept", "text/event-stream");
    EXPECT_EQ(copy.GetField("Accept"), "*/*");
    EXPECT_EQ(header.GetField("Accept"), "text/event-stream");
}

// The CPU time this thread has used so far: what other processes of a loaded
// machine do does not count.
std::chrono::nanoseconds ThreadCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The least CPU time of three headers made of `count` different fields, set
// one after the other as a request's fields are; the names are of one length,
// as a client that wants them compared in full sends them.
std::chrono::nanoseconds TimeToSet(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t index = 0; index < count; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "X-Field-%08zu", index);
        names.emplace_back(name);
    }
    auto least = std::chrono::nanoseconds::max();
    for (int round = 0; round < 3; ++round) {
        const auto start = ThreadCpuTime();
        zorn::Header header;
        for (const auto& name : names) {
            header.SetField(name, "v");
        }
        least = std::min(least, ThreadCpuTime() - start);
        EXPECT_EQ(header.GetFields().size(), count);
    }
    return least;
}

// Setting ten times the fields costs about ten times the time (a search of
// every field set before each one would cost a hundred times).
TEST(Header, SettingFieldsCostsTimeInProportionToTheirCount) {
    const auto few = TimeToSet(1000);
    const auto many = TimeToSet(10000);
    EXPECT_LT(many.count(), 30 * few.count()) << "ns for 1,000 fields: " << few.count();
}

}  // namespace
