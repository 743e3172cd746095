/*
 * Checks how the parser turns the bytes of an event stream into events, whatever pieces they come
 * in. Text goes in through Feed, which either returns the events completed so far or hands each to
 * a sink that may stop the reading. What has no end yet is kept between calls, so the tests also
 * check that this remainder is bounded and that going over the bound throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/zorn/client/events/EventStreamParser.h"

namespace {

using zorn::detail::EventStreamParser;

TEST(EventStreamParser, EventsSurviveAnySplitOfTheText) {
    // Two comment lines, each with a blank line after it, must yield no event. The rest mixes LF
    // with CRLF, and "data:" with and without a space behind it.
    const std::string text =
        ":\n\nevent: snapshot\ndata: {\"a\":1}\n\n: heartbeat\n\nevent: update\r\ndata: line one\r\ndata: line "
        "two\r\n\r\n"
        "event: delete\ndata:{\"id\":\"x\"}\n\n";
    // A piece of one byte parts each CR from its LF and cuts inside every field name; the largest
    // piece is the whole text.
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
    // No line end ever comes, so the parser would have to keep all 9 MiB; its default limits must
    // throw by the ninth piece at the latest.
    const std::string chunk(1024 * 1024, 'x');
    EXPECT_THROW(
        {
            for (int i = 0; i < 9; ++i) {
                parser.Feed(chunk.data(), chunk.size());
            }
        },
        std::length_error);
}


// A line is capped as it comes, whole or without its end yet; only the CR of
// its end does not count, a run of CR bytes within it does.
TEST(EventStreamParser, ALineOverItsCapEndsTheStream) {
    struct Case {
        const char* name;
        std::string text;
        bool ends;
    };
    // The cap below is 16: "data: " and ten digits make exactly 16, an eleventh makes 17. With 16
    // CR bytes and an LF, the last CR belongs to the line end, leaving 1 + 15 = 16; with 17 it is
    // 1 + 16 = 17.
    const std::vector<Case> cases{
        {"a line at the cap", "data: 0123456789\n", false},
        {"a line at the cap with CRLF", "data: 0123456789\r\n", false},
        {"a line over the cap", "data: 01234567890\n\n", true},
        {"a line over the cap without its end yet", "data: 01234567890", true},
        {"CR bytes at the cap", ":" + std::string(16, '\r') + "\n", false},
        {"CR bytes over the cap", ":" + std::string(17, '\r') + "\n", true},
        {"CR bytes over the cap without an end yet", ":" + std::string(18, '\r'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventStreamParser parser(16);
        if (c.ends) {
            EXPECT_THROW(parser.Feed(c.text.data(), c.text.size()), std::length_error);
        } else {
            EXPECT_NO_THROW(parser.Feed(c.text.data(), c.text.size()));
        }
    }
}

// A reader that stops at an event has the parser read no further: the
// events after it are not even split off.
TEST(EventStreamParser, ASinkThatStopsEndsTheReading) {
    const std::string text = "data: 1\n\ndata: 2\n\ndata: 3\n\n";
    for (std::size_t stopAt = 1; stopAt <= 3; ++stopAt) {
        EventStreamParser parser;
        std::vector<std::string> seen;
        const bool whole = parser.Feed(text.data(), text.size(), [&](EventStreamParser::Event&& event) {
            seen.push_back(event.data);
            // For a `stopAt` of 2, the first event gives 1 < 2 and goes on, the second gives 2 < 2
            // and stops.
            return seen.size() < stopAt;
        });
        // False tells that the sink stopped, even at the third event, when no further one is left.
        EXPECT_FALSE(whole);
        EXPECT_EQ(seen.size(), stopAt);
        EXPECT_EQ(seen.back(), std::to_string(stopAt));
    }
    EventStreamParser parser;
    EXPECT_TRUE(parser.Feed(text.data(), text.size(), [](EventStreamParser::Event&&) { return true; }));
}

}  // namespace
