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

#include "platform/zorn/detail/RequestReader.h"
#include "platform/zorn/detail/ServerConfiguration.h"

namespace {

using zorn::detail::RequestReader;
using zorn::detail::ServerConfiguration;

const std::string kChunkedPost =
    "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
    "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n";
// The size line of the last chunk.
const std::string kLastChunk = "0\r\n";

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
            return {200, reader.TakeRequest().fields.size() - 3};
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

std::vector<Case> Cases(const RequestReader::Caps& caps) {
    const std::size_t line = caps.maxLineBytes;
    const std::size_t section = caps.maxHeaderBytes;
    // A line one over the line cap within the head cap is over the line cap
    // alone; where the caps are as large, whichever it passes first refuses.
    const std::set<int> overTheLine = line + 1 + 4 <= section ? std::set<int>{400} : std::set<int>{400, 431};
    // Data without a line end, longer than any line the caps take.
    const std::string data(line + 1, 'd');
    std::ostringstream dataChunk;
    dataChunk << std::hex << data.size() << "\r\n" << data << "\r\n";
    const auto whole = [&](std::string name, const std::string& section) {
        return Case{std::move(name), kLastChunk + section, {200}, Trailers(section)};
    };
    return {
        whole("no trailer", "\r\n"),
        whole("three lines of 3,000 bytes", Section(3 * 3002 + 2, 3000)),
        whole("a line of the line cap", Section(std::min(line, section - 4) + 4, line)),
        whole("a section of the head cap", Section(section, line)),
        {"a chunk longer than the line cap before the last", dataChunk.str() + kLastChunk + "X-Trailer: t\r\n\r\n",
         {200}, 1},
        {"a line one over the line cap", kLastChunk + Section(line + 1 + 4, line + 1), overTheLine, 0},
        {"a section one over the head cap", kLastChunk + Section(section + 1, line), {431}, 0},
        {"a last size line over the line cap", "0;x=" + std::string(line - 3, 'e') + "\r\n\r\n", {400}, 0},
        {"a trailer line ended by a bare LF", kLastChunk + "X-Trailer: t\n\r\n", {400}, 0},
        {"a trailer line folded onto the next", kLastChunk + "X-Trailer: t\r\n u\r\n\r\n", {400}, 0},
    };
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
        for (const auto& c : Cases(cap)) {
            SCOPED_TRACE(c.name);
            const std::string request = kChunkedPost + c.end;
            // Small pieces only where that stays quick.
            std::vector<std::size_t> pieces{request.size(), 1000};
            if (request.size() <= 64 * 1024) {
                pieces.insert(pieces.end(), {7, 1});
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
