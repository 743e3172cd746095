/*
 * Pins down how JsonParser behaves on top of NlohmannWrapper, in both directions: GetValues reads
 * lists of strings out of a JSON text, and CreateJson writes a header from a map of such lists.
 * Tests get their parser from MakeParser, and many hold a CaptureSink while they call it, because
 * several outcomes look alike in the result and differ only in the log. Bad syntax ends in an
 * empty result, whereas valid JSON of the wrong shape ends in an exception. CreateJson answers
 * unusable input with an empty text and may add keys to the caller's map.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "common/JsonParser.h"
#include "common/NlohmannWrapper.h"
#include "platform/log/CaptureSink.h"

namespace {

using pnc::pnc_common::JsonParser;
using pnc::pnc_common::NlohmannWrapper;
using Entries = std::vector<std::vector<std::string>>;

JsonParser MakeParser() { return JsonParser(std::make_shared<NlohmannWrapper>()); }

// The last two texts are well-formed and fail by their depth alone: nine levels, and 100001
// counting the object around the arrays.
TEST(JsonParserGetValues, InvalidTextGivesTheEmptyList) {
    const std::vector<std::string> texts = {
        "",
        "{\"alg\":",
        "{\"alg\":\"ES256\"} trailing",
        "{\"alg\":\"ES256\"}{}",
        "{'alg':'ES256'}",
        std::string("{\"alg\":\"\xff\"}"),
        std::string(9, '[') + std::string(9, ']'),
        "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
    };
    for (const auto& text : texts) {
        // Cut to 40 characters, since the deepest text is over 200000 long.
        SCOPED_TRACE(text.substr(0, 40));
        // A new sink for each text, so that a message logged for an earlier one cannot satisfy the
        // check.
        ara::log::CaptureSink capture;
        EXPECT_TRUE(MakeParser().GetValues(text, {"alg"}).empty());
        EXPECT_TRUE(capture.Contains("[JSON_Parser] Problem while parsing json"));
    }
}

TEST(JsonParserGetValues, NestingUpToTheLimitIsRead) {
    // The object is itself one level, so kMaxNestingDepth - 1 arrays inside it reach the limit
    // exactly.
    const std::string nested = "{\"x5c\":[\"a\"],\"deep\":" +
                               std::string(NlohmannWrapper::kMaxNestingDepth - 1, '[') +
                               std::string(NlohmannWrapper::kMaxNestingDepth - 1, ']') + "}";
    EXPECT_EQ(MakeParser().GetValues(nested, {"x5c"}), (Entries{{"a"}}));
}

TEST(JsonParserGetValues, OneEntryPerNameInOrder) {
    ara::log::CaptureSink capture;
    auto parser = MakeParser();
    const auto entries =
        parser.GetValues(R"({"x5c":["MIIB1","MIIB2"],"alg":"ES256","cid":null})", {"alg", "x5c", "cid", "missing"});
    // The lists follow the order of the names asked for, not that of the text. A null and a
    // missing key both give an empty list; only the log tells them apart.
    EXPECT_EQ(entries, (Entries{{"ES256"}, {"MIIB1", "MIIB2"}, {}, {}}));
    // nlohmann::json keeps its keys sorted, so x5c is logged last though it came first in the
    // text.
    EXPECT_TRUE(capture.Contains("[JSON_Parser] JSON parsed: {\"alg\":\"ES256\",\"cid\":null,\"x5c\":[\"MIIB1\",\"MIIB2\"]}"));
    EXPECT_TRUE(capture.Contains("[JSON_Parser] Key alg contains 1 elements"));
    EXPECT_TRUE(capture.Contains("[JSON_Parser] Key x5c contains 2 elements"));
    EXPECT_TRUE(capture.Contains("[JSON_Parser] Key cid contains null"));
    EXPECT_TRUE(capture.Contains("[JSON_Parser] Key missing contains 0 elements"));
}

TEST(JsonParserGetValues, EmptyObjectNullAndNoNames) {
    ara::log::CaptureSink capture;
    auto parser = MakeParser();
    // In an empty object a missing key is logged as null, not as 0 elements as in an object that
    // has other keys.
    EXPECT_EQ(parser.GetValues("{}", {"alg", "x5c"}), (Entries{{}, {}}));
    EXPECT_EQ(capture.Count("[JSON_Parser] Key alg contains null"), 1u);
    EXPECT_EQ(capture.Count("[JSON_Parser] Key x5c contains null"), 1u);
    EXPECT_EQ(parser.GetValues("null", {"alg"}), (Entries{{}}));
    // No names give the same empty result as invalid text, so the log line below is what shows
    // that the text was parsed.
    EXPECT_TRUE(parser.GetValues("{\"alg\":\"ES256\"}", {}).empty());
    EXPECT_TRUE(capture.Contains("[JSON_Parser] JSON parsed: {\"alg\":\"ES256\"}"));
}

// These texts all parse; the error arises when the values are read as strings, and GetValues lets
// it through. A caller has to expect it besides the empty result.
TEST(JsonParserGetValues, WrongShapesReachTheCaller) {
    const std::vector<std::string> texts = {
        "[\"ES256\"]",
        "\"ES256\"",
        "{\"alg\":256}",
        "{\"alg\":true}",
        "{\"alg\":{\"name\":\"ES256\"}}",
        "{\"alg\":[\"ES256\",1]}",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_THROW(MakeParser().GetValues(text, {"alg"}), nlohmann::json::type_error);
    }
}

TEST(JsonParserGetValues, OneParserServesSeveralThreads) {
    auto parser = MakeParser();
    std::vector<std::thread> readers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        // Each thread reads an id of its own, so an answer mixed up with another thread's shows as
        // wrong. t is captured by value because the loop goes on changing it.
        readers.emplace_back([&parser, &wrong, t] {
            const std::string id = "id" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                if (parser.GetValues("{\"cid\":\"" + id + "\"}", {"cid"}) != Entries{{id}}) {
                    ++wrong;
                }
            }
        });
    }
    // Joined before wrong is read; destroying a thread still joinable would also end the program.
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(wrong, 0);
}

TEST(JsonParserCreateJson, WritesTheCsrContainerHeader) {
    ara::log::CaptureSink capture;
    // Only the first alg is written, so ES384 is dropped, as is the unknown key; x5c is written
    // whole, as an array.
    std::map<std::string, std::vector<std::string>> values = {
        {"alg", {"ES256", "ES384"}}, {"ecuid", {"ECU-0815"}}, {"x5c", {"MIIB1", "MIIB2"}}, {"other", {"x"}}};
    const std::string header = MakeParser().CreateJson(values);
    EXPECT_EQ(header, R"({"alg":"ES256","ecuid":"ECU-0815","x5c":["MIIB1","MIIB2"]})");
    EXPECT_TRUE(capture.Contains("[JSON_Parser] JSON created started"));
    EXPECT_TRUE(capture.Contains("[JSON_Parser] CreateJson json created with size " + std::to_string(header.size())));
}

TEST(JsonParserCreateJson, EscapesValuesAndWritesAnEmptyCertificateList) {
    std::map<std::string, std::vector<std::string>> values = {{"alg", {"ES256"}},
                                                              {"ecuid", {"ECU\"1\\\n\x01"}}};
    const std::string header = MakeParser().CreateJson(values);
    EXPECT_EQ(header, "{\"alg\":\"ES256\",\"ecuid\":\"ECU\\\"1\\\\\\n\\u0001\",\"x5c\":[]}");
    const auto parsed = nlohmann::json::parse(header);
    EXPECT_EQ(parsed["ecuid"], "ECU\"1\\\n\x01");
    EXPECT_TRUE(parsed["x5c"].empty());
    // The key was absent before the call: CreateJson added it to the caller's map.
    EXPECT_EQ(values.count("x5c"), 1u);
}

// The parser's own GetValues must be able to read back whatever it wrote.
TEST(JsonParserCreateJson, AValueThatIsNotUtf8IsRefused) {
    struct Case {
        const char* key;
        std::map<std::string, std::vector<std::string>> values;
    };
    // In turn: a byte that UTF-8 never uses, a lead byte without its continuation, an encoded
    // surrogate (U+D800), and an overlong slash. The last stands second in its list, so checking
    // first elements alone would miss it.
    const Case cases[] = {
        {"alg", {{"alg", {"ES\xff"}}, {"ecuid", {"ECU-0815"}}}},
        {"ecuid", {{"alg", {"ES256"}}, {"ecuid", {"ECU\xc3"}}}},
        {"ecuid", {{"alg", {"ES256"}}, {"ecuid", {"\xed\xa0\x80"}}}},
        {"x5c", {{"alg", {"ES256"}}, {"ecuid", {"ECU-0815"}}, {"x5c", {"MIIB1", "MII\xc0\xaf"}}}},
    };
    // Copied, because the array is const and CreateJson needs a map it can change.
    for (auto c : cases) {
        ara::log::CaptureSink capture;
        EXPECT_EQ(MakeParser().CreateJson(c.values), "") << c.key;
        EXPECT_TRUE(capture.Contains(std::string("[JSON_Parser] CreateJson refused: a value of ") + c.key +
                                     " is not UTF-8"))
            << c.key;
    }
    std::map<std::string, std::vector<std::string>> utf8 = {{"alg", {"ES256"}}, {"ecuid", {"Steuergerät-€"}}};
    auto parser = MakeParser();
    const auto read = parser.GetValues(parser.CreateJson(utf8), {"ecuid"});
    // Stops the test here on a wrong size, since read[0] of an empty list is undefined.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], std::vector<std::string>{"Steuergerät-€"});
}

TEST(JsonParserCreateJson, MissingAlgOrEcuidGivesEmptyTextAndAddsTheKeys) {
    {
        ara::log::CaptureSink capture;
        std::map<std::string, std::vector<std::string>> values = {{"ecuid", {"ECU-0815"}}};
        EXPECT_EQ(MakeParser().CreateJson(values), "");
        EXPECT_TRUE(capture.Contains("[JSON_Parser] No alg data"));
        EXPECT_TRUE(capture.Contains("[JSON_Parser] CreateJson json created with size 0"));
        EXPECT_EQ(values.count("alg"), 1u);
        // x5c is added even when the missing alg means that no header is written.
        EXPECT_EQ(values.count("x5c"), 1u);
    }
    {
        ara::log::CaptureSink capture;
        std::map<std::string, std::vector<std::string>> values = {{"alg", {"ES256"}}, {"x5c", {"MIIB1"}}};
        EXPECT_EQ(MakeParser().CreateJson(values), "");
        EXPECT_TRUE(capture.Contains("[JSON_Parser] No ecuid data"));
        // Has to come before values["ecuid"] below, which would itself add the key.
        ASSERT_EQ(values.count("ecuid"), 1u);
        EXPECT_TRUE(values["ecuid"].empty());
    }
}

}  // namespace
