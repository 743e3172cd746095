#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/zorn/detail/EventStreamParser.h"

namespace {

using zorn::detail::EventStreamParser;

TEST(EventStreamParser, EventsSurviveAnySplitOfTheText) {
    const std::string text =
        ":\n\nevent: snapshot\ndata: {\"a\":1}\n\n: heartbeat\n\nevent: update\r\ndata: line one\r\ndata: line "
        "two\r\n\r\n"
        "event: delete\ndata:{\"id\":\"x\"}\n\n";
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        EventStreamParser parser;
        std::vector<EventStreamParser::Event> events;
        for (std::size_t start = 0; start < text.size(); start += piece) {
            const auto more = parser.Feed(text.data() + start, std::min(piece, text.size() - start));
            events.insert(events.end(), more.begin(), more.end());
        }
        ASSERT_EQ(events.size(), 3u) << piece;
        EXPECT_EQ(events[0].type, "snapshot");
        EXPECT_EQ(events[0].data, "{\"a\":1}");
        EXPECT_EQ(events[1].type, "update");
        EXPECT_EQ(events[1].data, "line one\nline two");
        EXPECT_EQ(events[2].type, "delete");
        EXPECT_EQ(events[2].data, "{\"id\":\"x\"}");
    }
}

TEST(EventStreamParser, AnEventWithoutEndIsBounded) {
    EventStreamParser parser;
    const std::string chunk(1024 * 1024, 'x');
    EXPECT_THROW(
        {
            for (int i = 0; i < 9; ++i) {
                parser.Feed(chunk.data(), chunk.size());
            }
        },
        std::length_error);
}

}  // namespace
