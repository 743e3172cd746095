/*
 * Checks a header's field list through one header that is filled, read back and then copied.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/zorn/server/Header.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(Header, NamesCompareWithoutLetterCaseAndKeepTheOrderTheyCameIn) {
    zorn::Header header;
    header.SetField("Content-Type", "application/json");
    header.SetField("X-Note", "first");
    // Setting a name again replaces its value in place: the first spelling and position stay, so
    // five calls leave three fields.
    header.SetField("content-type", "application/x-pnc");
    header.SetField("x-NOTE", "second");
    header.SetField("Accept", "*/*");
    EXPECT_EQ(header.GetFields(),
              (Fields{{"Content-Type", "application/x-pnc"}, {"X-Note", "second"}, {"Accept", "*/*"}}));
    EXPECT_TRUE(header.HasField("CONTENT-TYPE"));
    EXPECT_EQ(header.GetField("x-note"), "second");
    // One letter short: a prefix is no match.
    EXPECT_FALSE(header.HasField("Content-Typ"));
    EXPECT_EQ(header.GetField("Content-Length"), "");
    // Copied before the change below, so storage shared between the two would show up as a changed
    // value here.
    const zorn::Header copy = header;
    header.SetField("accept", "text/event-stream");
    EXPECT_EQ(copy.GetField("Accept"), "*/*");
    EXPECT_EQ(header.GetField("Accept"), "text/event-stream");
}

}  // namespace
