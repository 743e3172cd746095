// A server that requires the client secret: only a request that presents it
// is served; every other one is answered 401 before anything changes, event
// streams included, and without a readable secret every request is.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/log/CaptureSink.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/platform/zorn/support/TestHttpClient.h"
#include "tests/platform/zorn/support/RawHttpClient.h"

namespace {

using pnc::test::ClientSecretFile;
using pnc::test::ScratchEtcDir;
using zorn::test::GarageServer;
using zorn::test::TestHttpClient;

const std::string kDoor = R"({"name":"door","label":"x"})";

class ClientSecretTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, so each request has to ask the running garage for
    // its number.
    void SetUp() override { m_etc.Write("garage_conf.json", R"({"port": 0})"); }

    // The garage requiring the secret, started with the setting as it stands.
    void StartGarage() {
        // The secret is required before Start, so no connection is ever taken by a server that
        // does not ask for it yet.
        m_garage = std::make_unique<GarageServer>();
        m_garage->Server().RequireClientSecret();
        m_garage->Start();
    }

    // GET and POST of the doors and an event stream on them, with the
    // Authorization value given (none when absent): their statuses.
    struct Statuses {
        // Each status stays 0 when no answer came, which matches none of the statuses the tests
        // expect.
        int get;
        int post;
        int stream;
    };
    // Sends the three requests one after the other on one client. With a secret that passes, the
    // POST really adds a door, so a caller that compares the doors has to count them before.
    Statuses Try(const std::optional<std::string>& authorization) const {
        auto http = m_garage->Http();
        TestHttpClient::Fields headers;
        if (authorization) {
            headers.emplace("Authorization", *authorization);
        }
        const auto get = http->Get("/garage/doors", headers);
        const auto post = http->Post("/garage/doors", headers, kDoor, "application/json");
        // Added only now, so that the GET and POST before it are plain requests and the third
        // alone asks for events.
        headers.emplace("Accept", "text/event-stream");
        int stream = 0;
        // The stream's answer is all that is wanted: the receiver stops it.
        http->Stream(
            "/garage/doors", headers,
            [&](int status) {
                stream = status;
                return false;
            },
            [](const char*, std::size_t) { return false; });
        return {get ? get->status : 0, post ? post->status : 0, stream};
    }

    // Declared before the garage and so destroyed after it: the configuration folder outlasts the
    // server.
    ScratchEtcDir m_etc;
    std::unique_ptr<GarageServer> m_garage;
};

TEST_F(ClientSecretTest, OnlyARequestThatPresentsTheSecretIsServed) {
    ClientSecretFile secretFile;
    // Cuts the first seven characters, the length of "Bearer ", so that each case can put its own
    // scheme, or none, before the bare secret.
    const std::string secret = pnc::test::ClientAuthorization().substr(7);
    // Captures from before the start, so the search for the secret at the end covers the lines of
    // the start as well as those of the requests.
    ara::log::CaptureSink log;
    StartGarage();
    struct Case {
        const char* name;
        std::optional<std::string> authorization;
        bool served;
    };
    // Near misses on both sides of the secret, one character short and one too many, show that the
    // whole value is compared and not a common beginning. The scheme may differ in case, but it
    // has to be there, followed by a blank.
    const Case cases[] = {
        {"no Authorization", std::nullopt, false},
        {"the secret", "Bearer " + secret, true},
        {"the scheme in other letters", "bEARER " + secret, true},
        {"empty", "", false},
        {"the scheme alone", "Bearer", false},
        {"an empty token", "Bearer ", false},
        {"a wrong secret", "Bearer 0123456789abcdef0123456789abcdef", false},
        {"the secret without its last character", "Bearer " + secret.substr(0, secret.size() - 1), false},
        {"the secret and one character more", "Bearer " + secret + "0", false},
        {"the secret without a scheme", secret, false},
        {"another scheme", "Basic " + secret, false},
        {"no blank after the scheme", "Bearer" + secret, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each case, since a served POST leaves its door behind: the first case
        // served goes from 0 doors to 1, the second from 1 to 2, and the refusals after them stay
        // at 2.
        const auto before = m_garage->Doors()->GetElements().size();
        const Statuses statuses = Try(c.authorization);
        EXPECT_EQ(statuses.get, c.served ? 200 : 401);
        EXPECT_EQ(statuses.post, c.served ? 201 : 401);
        EXPECT_EQ(statuses.stream, c.served ? 200 : 401);
        EXPECT_EQ(m_garage->Doors()->GetElements().size(), before + (c.served ? 1 : 0)) << "a refusal changes nothing";
    }
    // Sent without any Authorization, to look at the header and the body of a refusal, which Try
    // does not keep.
    const auto refused = m_garage->Http()->Get("/garage/doors");
    EXPECT_EQ(refused->HeaderValue("WWW-Authenticate"), "Bearer");
    EXPECT_EQ(refused->body, R"({"status":401,"message":"Unauthorized: present Authorization: Bearer <the secret )"
                             R"(of PNC_REST_SECRET_FILE>"})")
        << "says how to authenticate";
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find(secret), std::string::npos) << "never logged: " << line.text;
    }
}

// The refusal of a HEAD without the secret is its head alone: the length
// of the refusal a GET has, and no body.
TEST_F(ClientSecretTest, TheRefusalOfAHeadHasNoBody) {
    ClientSecretFile secretFile;
    StartGarage();
    // Both kinds of answer are asked for, since a request for an event stream must be refused in
    // the same way as a plain one.
    for (const char* accept : {"*/*", "text/event-stream"}) {
        SCOPED_TRACE(accept);
        zorn::test::RawHttpClient client(m_garage->Port());
        // Does not ask for the connection to be closed, and HTTP/1.1 keeps it open by default:
        // that it closes is the server's doing.
        client.Send(std::string("HEAD /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: ") + accept + "\r\n\r\n");
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(zorn::test::RawHttpClient::Status(answer), 401);
        // 107 is the length in bytes of the JSON refusal that the test above compares word for
        // word; a change to that text changes this number too.
        EXPECT_NE(answer.find("\r\nContent-Length: 107\r\n"), std::string::npos) << answer;
        // The blank line ends the head, and 4 is its length with the line end before it: the
        // answer must stop right there. Were there no blank line, the sum would wrap round to 3
        // and the check would fail as well.
        EXPECT_EQ(answer.find("\r\n\r\n") + 4, answer.size()) << "a body: " << answer;
    }
}

// The secret counts only as it was sent: a value that merely decodes to the
// secret, or starts with it, is no secret. A NUL in a field is no HTTP at all:
// the head is refused as malformed before any field is judged.
TEST_F(ClientSecretTest, TheSecretPassesOnlyAsSentInOneAuthorizationField) {
    ClientSecretFile secretFile;
    const std::string secret = pnc::test::ClientAuthorization().substr(7);
    StartGarage();
    std::string escaped;
    for (const char character : secret) {
        // Room for the percent sign, two digits and the closing NUL: 'a' becomes "%61". The cast
        // to unsigned char keeps a negative char from being printed with more than two digits.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(character));
        escaped += hex;
    }
    struct Case {
        const char* name;
        std::string fields;  // the Authorization lines as sent
        int status;
    };
    // The raw NUL needs the length 5 given with it, or the string would end before "junk". It is
    // answered 400, while its escaped form is an ordinary wrong value, answered 401. Two fields
    // are refused even when both hold the secret.
    const Case cases[] = {
        {"the secret", "Authorization: Bearer " + secret + "\r\n", 200},
        {"the secret between blanks and tabs", "authorization: \t Bearer " + secret + " \t\r\n", 200},
        {"the secret, a NUL and more", "Authorization: Bearer " + secret + std::string("\0junk", 5) + "\r\n", 400},
        {"the secret, an escaped NUL and more", "Authorization: Bearer " + secret + "%00junk\r\n", 401},
        {"the secret escaped", "Authorization: Bearer " + escaped + "\r\n", 401},
        {"two fields, the secret first",
         "Authorization: Bearer " + secret + "\r\nAuthorization: Bearer 0000\r\n", 401},
        {"the secret twice",
         "Authorization: Bearer " + secret + "\r\nAuthorization: Bearer " + secret + "\r\n", 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zorn::test::RawHttpClient client(m_garage->Port());
        // The fields bring their own line ends, so "Connection: close" starts a new line. It makes
        // the server close after a served request too, which the read below waits for.
        client.Send("GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.fields + "Connection: close\r\n\r\n");
        bool closed = false;
        EXPECT_EQ(zorn::test::RawHttpClient::Status(client.ReadUntilClosed(closed)), c.status);
    }
}

// Starts one garage for each way a secret can be unusable. The server still comes up and answers,
// but it refuses everything and logs a single error that names the setting and the reason.
TEST_F(ClientSecretTest, WithoutAReadableSecretEveryRequestIsRefusedAndTheStartSaysWhichSettingToFix) {
    const std::string folder = m_etc.Path();
    struct Case {
        const char* name;
        std::optional<std::string> setting;  // unset when absent
        const char* content;                 // no file when null
        mode_t mode;
        const char* reason;
    };
    const Case cases[] = {
        {"setting unset", std::nullopt, nullptr, 0600, "set PNC_REST_SECRET_FILE"},
        {"no such file", folder + "/missing", nullptr, 0600, "cannot be read"},
        {"readable by others", folder + "/open-secret", "s3cr3t", 0644, "needs mode 0600"},
        {"empty file", folder + "/empty-secret", "", 0600, "is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting) {
            if (c.content) {
                // The temporary stream is closed at the end of this statement, so the content is
                // on file before the mode changes and the server reads it.
                std::ofstream(*c.setting) << c.content;
                ::chmod(c.setting->c_str(), c.mode);
            }
            ::setenv("PNC_REST_SECRET_FILE", c.setting->c_str(), 1);
        } else {
            ::unsetenv("PNC_REST_SECRET_FILE");
        }
        // A new capture for each case, so that the count of errors below belongs to this start
        // alone.
        ara::log::CaptureSink log;
        StartGarage();
        std::size_t errors = 0;
        for (const auto& line : log.Lines()) {
            if (line.level == ara::log::LogLevel::kError) {
                ++errors;
                EXPECT_NE(line.text.find("PNC_REST_SECRET_FILE"), std::string::npos) << line.text;
                EXPECT_NE(line.text.find(c.reason), std::string::npos) << line.text;
                // Matters for the file readable by others: its content is refused, and must not
                // show up in the error about it either.
                EXPECT_EQ(line.text.find("s3cr3t"), std::string::npos) << line.text;
            }
        }
        EXPECT_EQ(errors, 1u);
        // The second value is the content of the file with the wrong mode, which must not count as
        // the secret. The third has an empty token, which must not match the empty file.
        for (const auto& presented : {std::optional<std::string>(), std::optional<std::string>("Bearer s3cr3t"),
                                      std::optional<std::string>("Bearer ")}) {
            const Statuses statuses = Try(presented);
            EXPECT_EQ(statuses.get, 401);
            EXPECT_EQ(statuses.post, 401);
            EXPECT_EQ(statuses.stream, 401);
        }
        EXPECT_TRUE(m_garage->Doors()->GetElements().empty());
        // The server goes before the next case changes the environment and builds another one.
        m_garage.reset();
    }
    ::unsetenv("PNC_REST_SECRET_FILE");
}

}  // namespace
