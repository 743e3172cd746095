// The end of a chunked body as the server's request reader judges it: the
// last chunk's size line and each trailer line within the line cap, the
// trailer section within the head cap, whatever pieces its bytes come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/zorn/server/http/ServerConfiguration.h"
#include "platform/zorn/server/requests/RequestReader.h"

namespace {

using zorn::detail::RequestReader;
using zorn::detail::ServerConfiguration;

const std::string kChunkedPost =
    "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
    "Transfer-Encoding: chunked\r\n\r\n";
// A chunk of data, then the size line of the last chunk.
const std::string kDataThenLastChunk = "2\r\n{}\r\n0\r\n";

// What the reader made of a request: 200 once it came whole, the status of
// its refusal, or 0 while it waits for more.
struct Reading {
    int status = 0;
    std::size_t trailers = 0;
};

Reading Read(const RequestReader::Caps& caps, const std::string& bytes, std::size_t piece) {
    RequestReader reader(caps);
    auto progress = reader.Feed(nullptr, 0);
    for (std::size_t at = 0;;) {
        if (progress == RequestReader::Progress::kHead) {
            reader.ReadBody();
            progress = reader.Feed(nullptr, 0);
            continue;
        }
        if (progress == RequestReader::Progress::kRefused) {
            return {reader.Refusal(), 0};
        }
        if (progress == RequestReader::Progress::kComplete) {
            // Each field of the head but Host, Content-Type and
            // Transfer-Encoding is a trailer.
            zorn::detail::HttpRequest request = reader.Head();
            reader.TakeBody(request);
            return {200, request.fields.size() - 3};
        }
        if (at == bytes.size()) {
            return {};
        }
        const std::size_t count = std::min(piece, bytes.size() - at);
        progress = reader.Feed(bytes.data() + at, count);
        at += count;
    }
}

// Trailer lines of `length` bytes each (line ends not counted), as many as
// make up `sectionBytes` with their line ends and the blank line that ends
// the section; the last one shorter where it must be.
std::string Section(std::size_t sectionBytes, std::size_t length) {
    std::string section;
    for (int index = 0; section.size() + 2 < sectionBytes; ++index) {
        const std::string name = "X-Trailer-" + std::to_string(index) + ": ";
        const std::size_t line = std::min(length, sectionBytes - 2 - section.size() - 2);
        section += name + std::string(line - name.size(), 't') + "\r\n";
    }
    return section + "\r\n";
}

// The lines of a trailer section but its blank line.
std::size_t Trailers(const std::string& section) {
    return static_cast<std::size_t>(std::count(section.begin(), section.end(), '\n')) - 1;
}

struct Case {
    std::string name;
    std::string end;  // from the data of the first chunk on
    std::set<int> statuses;
    std::size_t trailers;  // of a request read whole
};

// The cases whose size follows the caps; with `all`, the others too.
std::vector<Case> Cases(const RequestReader::Caps& caps, bool all) {
    const std::size_t line = caps.maxLineBytes;
    const std::size_t section = caps.maxHeaderBytes;
    // A line one over the line cap within the head cap is over the line cap
    // alone; where the caps are as large, whichever it passes first refuses.
    const std::set<int> overTheLine = line + 1 + 4 <= section ? std::set<int>{400} : std::set<int>{400, 431};
    const auto whole = [&](std::string name, const std::string& section) {
        return Case{std::move(name), kDataThenLastChunk + section, {200}, Trailers(section)};
    };
    std::vector<Case> cases;
    cases.push_back(whole("a line of the line cap", Section(std::min(line, section - 4) + 4, line)));
    cases.push_back(whole("a section of the head cap", Section(section, line)));
    cases.push_back({"a line one over the line cap", kDataThenLastChunk + Section(line + 1 + 4, line + 1),
                     overTheLine, 0});
    cases.push_back({"a section one over the head cap", kDataThenLastChunk + Section(section + 1, line), {431}, 0});
    cases.push_back({"a last size line over the line cap", "0;x=" + std::string(line - 3, 'e') + "\r\n\r\n", {400}, 0});
    if (!all) {
        return cases;
    }
    // Data without a line end, longer than any line the caps take.
    std::ostringstream dataChunk;
    dataChunk << std::hex << line + 1 << "\r\n" << std::string(line + 1, 'd') << "\r\n";
    cases.push_back(whole("no trailer", "\r\n"));
    cases.push_back(whole("three lines of 3,000 bytes", Section(3 * 3002 + 2, 3000)));
    cases.push_back({"no data, no trailer", "0\r\n\r\n", {200}, 0});
    cases.push_back({"no data, a trailer", "0\r\nX-Trailer: t\r\n\r\n", {200}, 1});
    cases.push_back({"a chunk longer than the line cap", dataChunk.str() + "0\r\nX-Trailer: t\r\n\r\n", {200}, 1});
    cases.push_back({"a trailer line ended by a bare LF", kDataThenLastChunk + "X-Trailer: t\n\r\n", {400}, 0});
    cases.push_back(
        {"a trailer line folded onto the next", kDataThenLastChunk + "X-Trailer: t\r\n u\r\n\r\n", {400}, 0});
    return cases;
}

TEST(RequestReader, TheEndOfAChunkedBodyIsJudgedAlikeHoweverItsBytesArrive) {
    const ServerConfiguration defaults;
    const auto caps = [&](const auto& pick) {
        return RequestReader::Caps{pick(ServerConfiguration::kHeaderBytesAccepted, defaults.maxHeaderBytes),
                                   defaults.maxHeaderLines,
                                   pick(ServerConfiguration::kLineBytesAccepted, defaults.maxLineBytes),
                                   static_cast<std::size_t>(ServerConfiguration::kBodyBytesAccepted.most)};
    };
    const RequestReader::Caps tried[] = {
        caps([](auto accepted, std::size_t) { return static_cast<std::size_t>(accepted.least); }),
        caps([](auto, std::size_t fallback) { return fallback; }),
        caps([](auto accepted, std::size_t) { return static_cast<std::size_t>(accepted.most); }),
    };
    for (const auto& cap : tried) {
        SCOPED_TRACE("maxHeaderBytes " + std::to_string(cap.maxHeaderBytes) + ", maxLineBytes " +
                     std::to_string(cap.maxLineBytes));
        // At the largest caps only the cases they size differ from those at
        // the default ones.
        const bool largest = cap.maxLineBytes == static_cast<std::size_t>(ServerConfiguration::kLineBytesAccepted.most);
        for (const auto& c : Cases(cap, !largest)) {
            SCOPED_TRACE(c.name);
            const std::string request = kChunkedPost + c.end;
            // Pieces as small as a request allows while it stays quick.
            std::vector<std::size_t> pieces{request.size(), largest ? std::size_t{65536} : 1000};
            if (request.size() <= 16 * 1024) {
                pieces.insert(pieces.end(), {7, 3, 2, 1});
            }
            for (const std::size_t piece : pieces) {
                SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
                const Reading reading = Read(cap, request, piece);
                EXPECT_EQ(c.statuses.count(reading.status), 1u) << reading.status;
                EXPECT_EQ(reading.trailers, reading.status == 200 ? c.trailers : 0u);
            }
        }
    }
}

}  // namespace
