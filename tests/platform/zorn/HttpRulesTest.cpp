// What HTTP/1.1 asks of a server's answers beyond refusing what it must: a
// HEAD gets the head a GET would get and never a body, a refusal too; a 204
// says nothing of a length; a target in absolute form names the resource of
// its path; and the end of a chunked body is judged alike however its bytes
// arrive.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/zorn/server/http/ServerConfiguration.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/platform/zorn/support/RawHttpClient.h"

namespace {

using pnc::test::ScratchEtcDir;
using zorn::detail::ServerConfiguration;
using zorn::test::GarageServer;
using zorn::test::RawHttpClient;

class HttpRulesTest : public ::testing::Test {
protected:
    void SetUp() override { Restart(R"({"port": 0, "threads": 4, "headTimeoutMs": 300})"); }

    void Restart(const std::string& configuration) {
        m_garage.reset();
        m_etc.Write("garage_conf.json", configuration);
        m_garage = std::make_unique<GarageServer>();
        m_garage->Start();
    }

    // What the server answers on a fresh connection until it closes it.
    std::string Exchange(const std::string& request) const {
        RawHttpClient client(m_garage->Port());
        client.Send(request);
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(closed);
        EXPECT_TRUE(closed);
        return answer;
    }

    ScratchEtcDir m_etc;
    std::unique_ptr<GarageServer> m_garage;
};

// The answer to a HEAD is the head of the answer to a GET alone: its status
// and its length, without the body.
void ExpectTheHeadOf(const std::string& head, const std::string& get, int status) {
    EXPECT_EQ(RawHttpClient::Status(get), status) << get;
    EXPECT_EQ(RawHttpClient::Status(head), status) << head;
    EXPECT_FALSE(RawHttpClient::AfterHead(get).empty()) << get;
    EXPECT_EQ(RawHttpClient::AfterHead(head), "") << "a body after the head: " << head;
    EXPECT_EQ(RawHttpClient::Field(head, "Content-Length"),
              std::to_string(RawHttpClient::AfterHead(get).size()));
}

TEST_F(HttpRulesTest, AHeadRefusedWhileItsHeadIsReadGetsTheRefusalsHeadAlone) {
    const auto caps = ServerConfiguration::Load("garage_conf.json");
    std::string overTheHeadCap;
    while (overTheHeadCap.size() <= caps.maxHeaderBytes) {
        overTheHeadCap += "X-Filler: " + std::string(1000, 'v') + "\r\n";
    }
    std::string overTheFieldCount;
    for (std::size_t field = 0; field <= caps.maxHeaderLines; ++field) {
        overTheFieldCount += "X-Field-" + std::to_string(field) + ": 1\r\n";
    }
    struct Case {
        const char* name;
        std::string afterMethod;
        int status;
    };
    const std::string start = " /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const Case cases[] = {
        {"a field over the line cap", start + "X-Long: " + std::string(caps.maxLineBytes, 'v') + "\r\n\r\n", 400},
        {"a request line over the line cap", " /garage/doors?" + std::string(caps.maxLineBytes, 'q') + " HTTP/1.1\r\n",
         414},
        {"a head over the head cap", start + overTheHeadCap + "\r\n", 431},
        {"more fields than the cap", start + overTheFieldCount + "\r\n", 431},
        {"a length beside chunked", start + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"a field folded onto the next line", start + "X-Note: a\r\n b\r\n\r\n", 400},
        {"a coding the server does not apply", start + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {"a line ended by a bare LF", start + "X-Note: a\n\r\n", 400},
        {"a head past its deadline", start + "X-Slow: ", 408},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectTheHeadOf(Exchange("HEAD" + c.afterMethod), Exchange("GET" + c.afterMethod), c.status);
    }
}

// A connection whose place a newer one took before its head came whole is
// answered 503; a HEAD with the head of that answer alone.
TEST_F(HttpRulesTest, AHeadWhosePlaceANewerConnectionTookGetsTheRefusalsHeadAlone) {
    Restart(R"({"port": 0, "threads": 2, "maxConnections": 2})");
    std::vector<std::string> answers;
    for (const std::string method : {"HEAD", "GET"}) {
        // One place is held by a connection that proved itself and stays
        // open, the other by one whose head never ends.
        RawHttpClient proven(m_garage->Port());
        proven.Send("GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_EQ(RawHttpClient::Status(proven.ReadAnswer()), 200);
        RawHttpClient pending(m_garage->Port());
        pending.Send(method + " /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        RawHttpClient newer(m_garage->Port());
        newer.Send("GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        bool closed = false;
        answers.push_back(pending.ReadUntilClosed(closed));
        EXPECT_TRUE(closed);
        EXPECT_EQ(RawHttpClient::Status(newer.ReadUntilClosed(closed)), 200);
    }
    ExpectTheHeadOf(answers[0], answers[1], 503);
}

// A 204 has no content, and says nothing of a length: the next answer on
// the connection follows its head at once.
TEST_F(HttpRulesTest, ANoContentAnswerCarriesNoLength) {
    const auto door = m_garage->AddDoor("front", "Front door");
    RawHttpClient client(m_garage->Port());
    client.Send("DELETE " + door->GetUri().ToString() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" +
                "GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    bool closed = false;
    const std::string answers = client.ReadUntilClosed(closed);
    EXPECT_EQ(RawHttpClient::Status(answers), 204) << answers;
    EXPECT_EQ(RawHttpClient::Field(answers, "Content-Length"), std::nullopt) << answers;
    EXPECT_EQ(RawHttpClient::Field(answers, "Content-Type"), std::nullopt) << answers;
    EXPECT_EQ(RawHttpClient::Status(RawHttpClient::AfterHead(answers)), 200) << answers;
    EXPECT_TRUE(m_garage->Doors()->GetElements().empty());
}

// A target in absolute form, as a client sends it to a proxy, is answered as
// the target of its path and query, whatever host it names.
TEST_F(HttpRulesTest, ATargetInAbsoluteFormIsAnsweredAsItsPath) {
    m_garage->AddLamp("ceiling", "white");
    m_garage->AddLamp("desk", "red");
    const std::string base = m_garage->Server().GetAbsoluteUri().ToString();
    struct Case {
        std::string absolute;
        std::string origin;
        int status;
    };
    const Case cases[] = {
        {base + "/garage/lamps", "/garage/lamps", 200},
        {base + "/garage/lamps?color=red", "/garage/lamps?color=red", 200},
        {base + "/garage/lamps/", "/garage/lamps/", 200},
        {base, "/", 200},
        {base + "?x=1", "/?x=1", 200},
        {"HTTP://example.org:8080/garage/lamps", "/garage/lamps", 200},
        {"https://127.0.0.1/garage", "/garage", 200},
        {base + "/garage/windows", "/garage/windows", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.absolute);
        const std::string fields = " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        const std::string absolute = Exchange("GET " + c.absolute + fields);
        const std::string origin = Exchange("GET " + c.origin + fields);
        EXPECT_EQ(RawHttpClient::Status(absolute), c.status) << absolute;
        EXPECT_EQ(RawHttpClient::AfterHead(absolute), RawHttpClient::AfterHead(origin));
    }
    const std::string door = R"({"name":"door","label":"absolute"})";
    const std::string created =
        Exchange("POST " + base + "/garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Content-Length: " + std::to_string(door.size()) + "\r\nConnection: close\r\n\r\n" + door);
    EXPECT_EQ(RawHttpClient::Status(created), 201) << created;
    EXPECT_EQ(RawHttpClient::Field(created, "Location").value_or("").rfind(base + "/garage/doors/", 0), 0u);
    EXPECT_EQ(m_garage->Doors()->GetElements().size(), 1u);
}

// Trailer lines within the line cap and a trailer section within the head
// cap are taken, and one over either refused, whether the bytes come in one
// write or in pieces.
TEST_F(HttpRulesTest, TheTrailerSectionIsJudgedAlikeHoweverItsBytesArrive) {
    const auto caps = ServerConfiguration::Load("garage_conf.json");
    const auto lines = [](std::size_t count, std::size_t length) {
        std::string section;
        for (std::size_t index = 0; index < count; ++index) {
            section += "X-Trailer-" + std::to_string(index) + ": " + std::string(length, 't') + "\r\n";
        }
        return section;
    };
    struct Case {
        const char* name;
        std::string trailers;
        int status;
    };
    const Case cases[] = {
        {"three lines of 3,000 bytes", lines(3, 3000), 201},
        {"a line over the line cap", lines(1, caps.maxLineBytes), 400},
        {"a section over the head cap", lines(caps.maxHeaderBytes / 4000 + 1, 4000), 431},
    };
    const std::string door = R"({"name":"door","label":"trailed"})";
    std::ostringstream chunk;
    chunk << std::hex << door.size() << "\r\n" << door << "\r\n0\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string request =
            "POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
            chunk.str() + c.trailers + "\r\n";
        for (const std::size_t piece : {request.size(), std::size_t{1000}}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
            const auto before = m_garage->Doors()->GetElements().size();
            RawHttpClient client(m_garage->Port());
            client.SendInPieces(request, piece);
            bool closed = false;
            EXPECT_EQ(RawHttpClient::Status(client.ReadUntilClosed(closed)), c.status);
            EXPECT_EQ(m_garage->Doors()->GetElements().size(), before + (c.status == 201 ? 1 : 0));
        }
    }
}

}  // namespace
