/*
 * Runs a garage server inside the test process, sends it requests over HTTP, and checks both the
 * answers and the model objects behind them. The fixture writes the configuration, starts the
 * server and takes a client from it, in that order, for each test anew; the JSON cap test builds
 * its own set with smaller limits. Requests go through the ordinary client, or through a raw
 * socket client where the test must hold back bytes, send its own framing or see the connection
 * close. Tests that install callbacks share local variables with them by reference, so that a
 * callback can be steered or can report what it saw while the request ran.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <istream>
#include <sstream>
#include <stdexcept>

#include "platform/log/CaptureSink.h"
#include "platform/zorn/common/rest/serialize/SerializerRegistry.h"
#include "platform/zorn/server/http/ServerConfiguration.h"

#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/platform/zorn/support/TestHttpClient.h"
#include "tests/platform/zorn/support/RawHttpClient.h"
#include "tests/common/ScratchEtcDir.h"

namespace {

using nlohmann::json;
using zorn::test::GarageServer;
using zorn::test::TestHttpClient;
using zorn::test::RawHttpClient;
using pnc::test::ScratchEtcDir;

// "key=value" lines; a body of this type creates and updates elements like
// JSON does.
class KeyValueSerializer : public ara::rest::serialize::Serializer {
public:
    KeyValueSerializer() : Serializer("text/x-key-value") {}
    // Wraps the text in a stream and leaves the parsing to the stream overload, so both accept the
    // same input.
    std::shared_ptr<ara::rest::ogm::Object> Deserialize(const std::string& text) const override {
        std::istringstream in(text);
        return Deserialize(in);
    }
    // Builds an object with one field per line. Empty input gives an object without fields, while
    // a blank line among the others has no '=' and throws.
    std::shared_ptr<ara::rest::ogm::Object> Deserialize(std::istream& in) const override {
        auto object = std::make_shared<ara::rest::ogm::Object>();
        std::string line;
        while (std::getline(in, line)) {
            // The first '=' splits the line, so a value may hold more of them: "a=b=c" becomes key
            // "a" with value "b=c".
            const auto equals = line.find('=');
            if (equals == std::string::npos) {
                // The exception is how a malformed body is reported; the server turns it into a
                // 400, as the "no pairs here" request of the serializer test checks.
                throw std::invalid_argument("no key=value line");
            }
            // Values are stored as strings whatever they look like: "width=240" gives the text
            // "240", not a number.
            object->Set(line.substr(0, equals), ara::rest::ogm::String(line.substr(equals + 1)));
        }
        return object;
    }
    // Writes one line per field, each ended by a newline, and an empty text for a null object. The
    // other two overloads end up here.
    std::string Serialize(const ara::rest::ogm::Object* object) const override {
        std::string text;
        if (object == nullptr) {
            return text;
        }
        for (const auto& field : object->GetFields()) {
            // The cast gives null for a value that is not a string; such a field keeps its line
            // with "?" as the value, so the output is lossy for numbers, booleans and nested
            // objects.
            const auto* value = ara::rest::ogm::Cast<ara::rest::ogm::String>(&field.GetValue());
            text += field.GetName() + "=" + (value != nullptr ? value->GetValue() : "?") + "\n";
        }
        return text;
    }
    std::string Serialize(const ara::rest::ogm::Object& object) const override { return Serialize(&object); }
    void Serialize(std::ostream& out, const ara::rest::ogm::Object* object) const override { out << Serialize(object); }
};

// Gives each test a fresh server with an empty set of doors, lamps and blobs, so the element
// counts the tests compare start from zero.
class ServerHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file has to exist before the server is made. Port 0 lets the system pick a free
        // port, which raw clients then ask for with Port(). Tests below depend on two of the
        // limits: 65536 bytes is what the 70000 byte label exceeds, and 300 ms is how long a
        // stalled body is waited for.
        m_etc.Write("garage_conf.json",
                    R"({"port": 0, "maxBodyBytes": 65536, "threads": 8, "heartbeatMs": 100, "readTimeoutMs": 300})");
        m_garage = std::make_unique<GarageServer>();
        m_garage->Start();
        m_http = m_garage->Http();
    }

    TestHttpClient::Result PostJson(const std::string& path, const json& body) {
        return m_http->Post(path.c_str(), body.dump(), "application/json");
    }

    // Parsing throws if the body is not JSON, so this is for answers that carry JSON, not for an
    // empty 204 or the blob upload's reply.
    static json Body(const TestHttpClient::Result& result) { return json::parse(result->body); }

    // Creates a door through the API and gives its path.
    std::string CreateDoor(const std::string& name, const std::string& label) {
        const auto created = PostJson("/garage/doors", {{"name", name}, {"label", label}});
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_EQ(created->status, 201);
        // If the creation failed and the answer has no "uri", the conversion from a JSON null to a
        // string throws and ends the test here.
        return Body(created)["uri"];
    }

    // Members are destroyed in reverse order: the client goes first, then the server, and the
    // directory with its configuration last.
    ScratchEtcDir m_etc;
    std::unique_ptr<GarageServer> m_garage;
    std::unique_ptr<TestHttpClient> m_http;
};

TEST_F(ServerHttpTest, CreateReadUpdateDelete) {
    const auto created = PostJson("/garage/doors", {{"name", "front"}, {"label", "Front door"}, {"width", 240}});
    ASSERT_EQ(created->status, 201);
    const json door = Body(created);
    const std::string path = door["uri"];
    EXPECT_EQ(path, "/garage/doors/" + door["id"].get<std::string>());
    // The Location header is absolute, the server's address followed by the path, while "uri" in
    // the body is the path alone.
    EXPECT_EQ(created->HeaderValue("Location"), m_garage->Server().GetAbsoluteUri().ToString() + path);
    EXPECT_EQ(door["name"], "front");
    EXPECT_EQ(door["label"], "Front door");
    EXPECT_EQ(door["width"], 240);
    EXPECT_EQ(created->HeaderValue("Content-Type"), "application/json");

    const auto read = m_http->Get(path.c_str());
    ASSERT_EQ(read->status, 200);
    // Compares the whole JSON value, so a read must give exactly the fields that the creation
    // answered with.
    EXPECT_EQ(Body(read), door);

    // An update names only the fields to change: "label" is not sent and must survive. The model
    // is checked as well as the answer, to show that the new state was really stored.
    const auto updated = PostJson(path, {{"state", "open"}});
    ASSERT_EQ(updated->status, 200);
    EXPECT_EQ(Body(updated)["state"], "open");
    EXPECT_EQ(Body(updated)["label"], "Front door");
    EXPECT_EQ(m_garage->Doors()->GetElements().front()->GetFieldText("state"), "open");

    const auto listed = m_http->Get("/garage/doors");
    ASSERT_EQ(listed->status, 200);
    EXPECT_EQ(Body(listed)["name"], "doors");
    ASSERT_EQ(Body(listed)["elements"].size(), 1u);
    EXPECT_EQ(Body(listed)["elements"][0]["state"], "open");

    EXPECT_EQ(m_http->Delete(path.c_str())->status, 204);
    EXPECT_EQ(m_http->Get(path.c_str())->status, 404);
    EXPECT_TRUE(m_garage->Doors()->GetElements().empty());
    // A second delete finds nothing and gets 404, not another 204.
    EXPECT_EQ(m_http->Delete(path.c_str())->status, 404);
}

TEST_F(ServerHttpTest, ServiceAndServiceListAreReadable) {
    const auto root = m_http->Get("/");
    ASSERT_EQ(root->status, 200);
    EXPECT_EQ(Body(root)["name"], "garage");
    ASSERT_EQ(Body(root)["services"].size(), 1u);
    EXPECT_EQ(Body(root)["services"][0]["uri"], "/garage");
    EXPECT_EQ(Body(root)["services"][0]["versions"], json::array({"1.0.0"}));

    const auto service = m_http->Get("/garage");
    ASSERT_EQ(service->status, 200);
    EXPECT_EQ(Body(service)["description"], "A small service for the tests of the REST library.");
    ASSERT_EQ(Body(service)["resources"].size(), 3u);
    EXPECT_EQ(Body(service)["resources"][1]["uri"], "/garage/lamps");
}

TEST_F(ServerHttpTest, EndpointsOfTheDescriptionDecideTheMethods) {
    // The lamp is put into the model directly because POST on the lamps is one of the requests
    // that must be refused with 405.
    const auto lamp = m_garage->AddLamp("ceiling", "white");
    const std::string lampPath = lamp->GetUri().ToString();
    const std::string doorPath = CreateDoor("side", "Side door");
    // `allow` is the exact Allow header, order included. A door accepts DELETE but the collection
    // of doors does not, so "/garage/doors" lists "POST, GET" and a door "POST, GET, DELETE".
    // Unknown paths answer 404 with no Allow header expected, even for a POST.
    struct Case {
        std::string method;
        std::string path;
        int status;
        std::string allow;
    };
    const Case cases[] = {
        {"POST", "/garage/lamps", 405, "GET"},
        {"DELETE", "/garage/lamps", 405, "GET"},
        {"POST", lampPath, 405, "GET"},
        {"DELETE", lampPath, 405, "GET"},
        {"POST", "/garage", 405, "GET"},
        {"DELETE", "/garage/doors", 405, "POST, GET"},
        {"PUT", doorPath, 405, "POST, GET, DELETE"},
        {"PATCH", doorPath, 405, "POST, GET, DELETE"},
        {"GET", "/garage/windows", 404, ""},
        {"GET", "/garage/doors/00000000-0000-4000-8000-000000000000", 404, ""},
        {"POST", "/nowhere", 404, ""},
        {"GET", lampPath, 200, ""},
    };
    for (const auto& c : cases) {
        const auto result = m_http->Send(c.method, c.path, {{"Content-Type", "application/json"}}, "{}");
        // The result is tested before it is dereferenced, since a request that got no answer has
        // no status to read.
        ASSERT_TRUE(result) << c.method << " " << c.path;
        EXPECT_EQ(result->status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(result->HeaderValue("Allow"), c.allow) << c.method << " " << c.path;
        if (c.status >= 400) {
            EXPECT_EQ(Body(result)["status"], c.status) << c.method << " " << c.path;
        }
    }
    // One lamp and one door were set up; the same counts afterwards show that the refused POST and
    // DELETE requests neither added nor removed anything.
    EXPECT_EQ(m_garage->Lamps()->GetElements().size(), 1u);
    EXPECT_EQ(m_garage->Doors()->GetElements().size(), 1u);
}

TEST_F(ServerHttpTest, RefusedRequestsAnswerAsTheCallbackDecidedAndChangeNothing) {
    const std::string path = CreateDoor("back", "Back door");
    const auto door = m_garage->Doors()->GetElements().front();
    // Steers both callbacks below, which read it by reference at each request: "none" lets the
    // request through, "forbidden" refuses with status 403, and another value refuses without
    // setting a status.
    std::string refusal = "none";
    // Returning false is what refuses the removal; the status only chooses the answer. When the
    // callback sets none, the client gets 409, as the "silent" cases check.
    door->SetPreRemoveCallback([&](std::shared_ptr<zorn::BaseXObject>, zorn::ServerReply& reply) {
        if (refusal == "forbidden") {
            reply.GetHeader().SetStatus(403);
        }
        return refusal == "none";
    });
    // Setting a callback replaces the one in place, so the existing check is fetched first and
    // called from the new one. Without that, unknown fields and bad values would no longer be
    // refused by it.
    const auto generatedCheck = door->GetPreUpdateCallback();
    door->SetPreUpdateCallback([&, generatedCheck](std::shared_ptr<zorn::BaseXObject> object,
                                                   const ara::rest::ogm::Object& body, zorn::ServerReply& reply) {
        // The check runs before `refusal` is looked at, so a bad body gets the check's own answer
        // even when the flag says "none".
        if (!generatedCheck(object, body, reply)) {
            return false;
        }
        if (refusal == "forbidden") {
            reply.GetHeader().SetStatus(403);
        }
        return refusal == "none";
    });

    struct Case {
        std::string refusal;
        json body;
        int status;
        std::string message;
    };
    // The first body pairs a valid "state" with an unknown "colour": the whole update fails with
    // 409 and the valid half is not stored either. The next two separate a wrong type (5) from a
    // string outside the allowed range ("wide"), both 400 but with different messages.
    const Case updates[] = {
        {"none", {{"state", "open"}, {"colour", "red"}}, 409, "Conflict: not allowed parameter(s) included"},
        {"none", {{"state", 5}}, 400, "Bad Message"},
        {"none", {{"state", "wide"}}, 400, "Bad Request: value not in allowed range"},
        {"forbidden", {{"state", "open"}}, 403, "Forbidden"},
        {"silent", {{"state", "open"}}, 409, "Conflict: request refused"},
    };
    for (const auto& c : updates) {
        refusal = c.refusal;
        const auto result = PostJson(path, c.body);
        EXPECT_EQ(result->status, c.status) << c.body;
        EXPECT_EQ(Body(result)["message"], c.message) << c.body;
        // CreateDoor sends no state, so the field being absent proves that no part of the refused
        // update reached the door.
        EXPECT_FALSE(door->HasField("state")) << c.body;
        EXPECT_FALSE(door->HasField("colour")) << c.body;
    }

    refusal = "forbidden";
    EXPECT_EQ(m_http->Delete(path.c_str())->status, 403);
    refusal = "silent";
    EXPECT_EQ(m_http->Delete(path.c_str())->status, 409);
    EXPECT_EQ(m_garage->Doors()->GetElements().size(), 1u);

    // The callbacks belong to the one existing door, so they play no part in creations; `refusal`
    // is left empty here and this loop does not read it.
    const Case creations[] = {
        {"", {{"name", "left"}}, 409, "Conflict: required parameter(s) missing"},
        {"", {{"label", 7}}, 400, "Bad Message"},
    };
    for (const auto& c : creations) {
        const auto result = PostJson("/garage/doors", c.body);
        EXPECT_EQ(result->status, c.status) << c.body;
        EXPECT_EQ(Body(result)["message"], c.message) << c.body;
    }
    EXPECT_EQ(m_garage->Doors()->GetElements().size(), 1u);

    // Two ways a body can be unusable: JSON cut off in the middle, and well-formed JSON that is an
    // array and not an object. `refusal` is still "silent" for the second, so its 400 instead of
    // 409 shows the array was turned down before that flag counted.
    const auto badJson = m_http->Post("/garage/doors", "{\"label\": ", "application/json");
    EXPECT_EQ(badJson->status, 400);
    EXPECT_EQ(m_http->Post(path.c_str(), "[1, 2]", "application/json")->status, 400);
    EXPECT_EQ(m_garage->Doors()->GetElements().size(), 1u);
}

TEST_F(ServerHttpTest, UpdateRunsAsATransaction) {
    const std::string path = CreateDoor("garage", "Main door");
    const auto door = m_garage->Doors()->GetElements().front();
    const std::string id = door->GetUuid().ToString();
    std::string seenInPreUpdate;
    bool transactionHeldWrite = false;
    std::string seenInPostUpdate;
    const auto generatedCheck = door->GetPreUpdateCallback();
    door->SetPreUpdateCallback([&, generatedCheck](std::shared_ptr<zorn::BaseXObject> object,
                                                   const ara::rest::ogm::Object& body, zorn::ServerReply& reply) {
        if (!generatedCheck(object, body, reply)) {
            return false;
        }
        // Still the stored label: the body's values are not yet visible in the object when the
        // callback runs.
        seenInPreUpdate = object->GetFieldText("label");
        object->SetFieldValue("label", "Set by the program");
        // The write above must have gone into an open transaction, and reading the object must
        // show it as well, so the program sees its own change before it is committed.
        const auto transaction = object->GetLatestActiveTransaction();
        transactionHeldWrite = transaction && transaction->GetFieldText("label") == "Set by the program" &&
                               object->GetFieldText("label") == "Set by the program";
        return true;
    });
    m_garage->Doors()->SetPostUpdateCallback([&](std::shared_ptr<zorn::BaseXObject> object) {
        seenInPostUpdate = object->GetFieldText("label") + "/" + object->GetFieldText("state");
        // By the time the post-update callback runs the transaction has ended, so what it reads is
        // the committed state.
        EXPECT_FALSE(object->GetLatestActiveTransaction());
    });

    // The body competes with the program for "label" and tries to change the id. The outcome is
    // "Set by the program/ajar": the program's label wins, the client's state is taken, and the id
    // stays as it was.
    const auto result = PostJson(
        path, {{"label", "Sent by the client"}, {"state", "ajar"}, {"id", "00000000-0000-4000-8000-000000000000"}});
    ASSERT_EQ(result->status, 200);
    EXPECT_EQ(seenInPreUpdate, "Main door");
    EXPECT_TRUE(transactionHeldWrite);
    EXPECT_EQ(seenInPostUpdate, "Set by the program/ajar");
    EXPECT_EQ(Body(result)["label"], "Set by the program");
    EXPECT_EQ(Body(result)["id"], id);
    EXPECT_EQ(door->GetUuid().ToString(), id);
    // The door must still be found under its old path, which would fail if the id sent by the
    // client had been taken over.
    EXPECT_EQ(m_http->Get(path.c_str())->status, 200);
    EXPECT_FALSE(door->GetLatestActiveTransaction());
}

TEST_F(ServerHttpTest, AProgramWriteOfTheStoredValueWinsOverTheBody) {
    const std::string path = CreateDoor("garage", "Main door");
    const auto door = m_garage->Doors()->GetElements().front();
    const auto generatedCheck = door->GetPreUpdateCallback();
    // Starts as true so that the check for false fails if the callback never ran.
    bool reportedChange = true;
    door->SetPreUpdateCallback([&, generatedCheck](std::shared_ptr<zorn::BaseXObject> object,
                                                   const ara::rest::ogm::Object& body, zorn::ServerReply& reply) {
        // Writes the value that is already stored. The call reports no change, yet the field must
        // still count as written by the program; otherwise the client's label would replace it.
        // Here the write comes before the generated check, in the test above after it.
        reportedChange = object->SetFieldValue("label", "Main door");
        return generatedCheck(object, body, reply);
    });
    const auto result = PostJson(path, {{"label", "Sent by the client"}, {"state", "open"}});
    ASSERT_EQ(result->status, 200);
    EXPECT_FALSE(reportedChange) << "the value equals the stored one";
    EXPECT_EQ(Body(result)["label"], "Main door");
    EXPECT_EQ(Body(result)["state"], "open");
    EXPECT_EQ(door->GetFieldText("label"), "Main door");
}

TEST_F(ServerHttpTest, OversizedBodyIsRefusedWithNothingStored) {
    // 70000 bytes of label alone are over the configured 65536, before the JSON around them is
    // counted.
    const std::string big(70000, 'x');
    const auto result = PostJson("/garage/doors", {{"label", big}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
    EXPECT_TRUE(m_garage->Doors()->GetElements().empty());

    // A chunked body is cut off at the cap: the answer is 413 and the
    // connection is closed, so the rest is never read.
    RawHttpClient chunked(m_garage->Port());
    const std::string text = "{\"label\":\"" + big + "\"}";
    char size[16];
    // The size line of a chunk is hexadecimal: 10 bytes before the label, 70000 of label and 2
    // after it make 70012, written as "1117c".
    std::snprintf(size, sizeof size, "%zx", text.size());
    chunked.Send("POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Transfer-Encoding: chunked\r\n\r\n" +
                 std::string(size) + "\r\n" + text + "\r\n0\r\n\r\n");
    bool closed = false;
    EXPECT_EQ(RawHttpClient::Status(chunked.ReadUntilClosed(closed)), 413);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(m_garage->Doors()->GetElements().empty());

    // A length over the cap is refused as it is announced, before the body.
    RawHttpClient announced(m_garage->Port());
    // Announces 1048576 bytes and sends none of them, so the 413 can only come from the
    // Content-Length header.
    announced.Send("POST /garage/blobs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                   std::string(GarageServer::kBlobType) + "\r\nContent-Length: 1048576\r\n\r\n");
    EXPECT_EQ(RawHttpClient::Status(announced.ReadUntilClosed(closed, std::chrono::seconds(2))), 413);
    EXPECT_TRUE(closed);
    // A body under the cap is still accepted afterwards, so the refusals did not harm the server.
    EXPECT_EQ(PostJson("/garage/doors", {{"label", std::string(1000, 'x')}})->status, 201);
}

// A client that asks before it sends its body is told to go on, or at once
// that the body it announced is too large.
TEST_F(ServerHttpTest, AClientThatWaitsForContinueIsAnsweredBeforeItsBody) {
    const std::string door = R"({"name":"door","label":"asked first"})";
    RawHttpClient asking(m_garage->Port());
    // The body is held back until the interim answer has been read. "Connection: close" makes the
    // server end the connection after the final answer, which is what ReadUntilClosed waits for.
    asking.Send("POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(door.size()) + "\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(asking.ReadAnswer(), "HTTP/1.1 100 Continue\r\n\r\n");
    asking.Send(door);
    bool closed = false;
    EXPECT_EQ(RawHttpClient::Status(asking.ReadUntilClosed(closed)), 201);

    RawHttpClient tooLarge(m_garage->Port());
    // The same header with a length over the cap: the client gets the final 413 and no invitation
    // to send.
    tooLarge.Send("POST /garage/blobs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                  std::string(GarageServer::kBlobType) + "\r\nContent-Length: 1048576\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(RawHttpClient::Status(tooLarge.ReadUntilClosed(closed, std::chrono::seconds(2))), 413);
    EXPECT_TRUE(closed);
}

TEST_F(ServerHttpTest, ABodyThatStopsComingIsDroppedAfterTheReadTimeout) {
    RawHttpClient client(m_garage->Port());
    ASSERT_TRUE(client.Connected());
    // Promises 100 bytes and sends 9, so the server waits for the other 91 until its read timeout
    // of 300 ms passes.
    client.Send("POST /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                "Content-Length: 100\r\n\r\n{\"label\":");
    bool closed = false;
    client.ReadUntilClosed(closed);
    EXPECT_TRUE(closed) << "the server should close the connection";
    EXPECT_TRUE(m_garage->Doors()->GetElements().empty());
    // The dropped connection must not have taken the server down with it: another client is served
    // as before.
    EXPECT_EQ(m_http->Get("/garage/doors")->status, 200);
}

// A HEAD answers with the head a GET would have and without a body: for an
// event stream the head of the stream, which holds no place of a subscriber
// and sends no event.
TEST_F(ServerHttpTest, AHeadOfAnEventStreamHasNoBodyAndHoldsNoPlace) {
    // Read from the same file the server uses, so the number of requests below follows the limit
    // in force.
    const auto maxSubscriptions = zorn::detail::ServerConfiguration::Load("garage_conf.json").maxSubscriptions;
    std::vector<std::unique_ptr<RawHttpClient>> heads;
    // Two requests more than there are places: if a HEAD took a place and kept it, the last ones
    // would find none. They are sent together before any answer is read, so they overlap as far as
    // the client can make them.
    for (std::size_t index = 0; index < maxSubscriptions + 2; ++index) {
        heads.push_back(std::make_unique<RawHttpClient>(m_garage->Port()));
        heads.back()->Send("HEAD /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n");
    }
    for (auto& head : heads) {
        bool closed = false;
        const std::string answer = head->ReadUntilClosed(closed, std::chrono::seconds(2));
        EXPECT_TRUE(closed);
        EXPECT_EQ(RawHttpClient::Status(answer), 200);
        EXPECT_NE(answer.find("\r\nTransfer-Encoding: chunked\r\n"), std::string::npos) << answer;
        EXPECT_NE(answer.find("\r\nContent-Type: text/event-stream\r\n"), std::string::npos) << answer;
        // The blank line ends the head; adding its 4 bytes must land exactly at the end of the
        // answer, so a single byte of body would be noticed.
        EXPECT_EQ(answer.find("\r\n\r\n") + 4, answer.size()) << "a body: " << answer;
    }
    // Every place is still free for a stream.
    int streamed = 0;
    // Only the status matters, so the callbacks return false to stop the stream at once.
    // `streamed` stays 0 if no answer comes.
    m_http->Stream(
        "/garage/doors", {{"Accept", "text/event-stream"}},
        [&](int status) {
            streamed = status;
            return false;
        },
        [](const char*, std::size_t) { return false; });
    EXPECT_EQ(streamed, 200);
}

TEST_F(ServerHttpTest, RegisteredSerializersReadAndWriteBodiesOfTheirType) {
    // This test does not take the serializer out of the registry again.
    ara::rest::serialize::SerializerRegistry::GetInstance().Register(std::make_shared<KeyValueSerializer>());
    const auto created = m_http->Post("/garage/doors", "name=west\nlabel=West door", "text/x-key-value");
    ASSERT_EQ(created->status, 201);
    EXPECT_EQ(created->HeaderValue("Content-Type"), "application/json");
    const std::string path = Body(created)["uri"];
    EXPECT_EQ(Body(created)["label"], "West door");

    // The two headers act separately: Content-Type says how the body is read, Accept how the
    // answer is written. The creation above names no Accept and is answered in JSON although it
    // sent key=value lines.
    const auto updated =
        m_http->Post(path, TestHttpClient::Fields{{"Accept", "text/x-key-value"}}, "state=ajar", "text/x-key-value");
    ASSERT_EQ(updated->status, 200);
    EXPECT_EQ(updated->HeaderValue("Content-Type"), "text/x-key-value");
    // The newline in front makes sure that "state" is the whole key and not the end of a longer
    // one.
    EXPECT_NE(updated->body.find("\nstate=ajar\n"), std::string::npos) << updated->body;
    EXPECT_NE(updated->body.find("name=west\n"), std::string::npos) << updated->body;

    EXPECT_EQ(m_http->Post(path.c_str(), "no pairs here", "text/x-key-value")->status, 400);
    // The type must match exactly. With a parameter added, the body does not reach the key=value
    // serializer and "state=open" is refused, so the state remains "ajar".
    EXPECT_EQ(m_http->Post(path.c_str(), "state=open", "text/x-key-value; charset=utf-8")->status, 400);
    EXPECT_EQ(m_garage->Doors()->GetElements().front()->GetFieldText("state"), "ajar");
}

TEST_F(ServerHttpTest, ExceptionInACallbackAnswers500AndTheServerGoesOn) {
    const std::string path = CreateDoor("cellar", "Cellar door");
    const auto door = m_garage->Doors()->GetElements().front();
    // The return type is spelled out because a lambda that only throws would be deduced as void,
    // which does not fit a callback returning bool.
    door->SetPreGetCallback([](std::shared_ptr<zorn::BaseXObject>, zorn::ServerReply&) -> bool {
        throw std::runtime_error("callback failed");
    });
    const auto failed = m_http->Get(path.c_str());
    EXPECT_EQ(failed->status, 500);
    // The client gets the general text; "callback failed" from the exception is not passed on.
    EXPECT_EQ(Body(failed)["message"], "Internal Server Error");
    door->SetPreUpdateCallback(
        [](std::shared_ptr<zorn::BaseXObject> object, const ara::rest::ogm::Object&, zorn::ServerReply&) -> bool {
            // Writes before it throws, so the test can see that this write is undone as well:
            // afterwards the door has no "state" and no transaction is left open.
            object->SetFieldValue("state", "open");
            throw std::runtime_error("callback failed");
        });
    EXPECT_EQ(PostJson(path, {{"state", "closed"}})->status, 500);
    EXPECT_FALSE(door->HasField("state"));
    EXPECT_FALSE(door->GetLatestActiveTransaction());
    // The collection can still be read although the door in it keeps its throwing pre-get
    // callback.
    EXPECT_EQ(m_http->Get("/garage/doors")->status, 200);
}

// A post-callback runs after the change is in the model and subscribers were
// told: the client is answered with the change, and the failure is logged.
TEST_F(ServerHttpTest, AThrowingPostCallbackLeavesTheCommittedAnswer) {
    // Set up before the first callback fails, so that the log lines of the three failures are
    // caught.
    ara::log::CaptureSink capture;
    // One handler serves for add, update and remove; each is triggered once below, which accounts
    // for the 3 log lines expected at the end.
    const auto fail = [](std::shared_ptr<zorn::BaseXObject>) { throw std::runtime_error("handler broke"); };
    const auto doors = m_garage->Doors();
    doors->SetPostAddCallback(fail);
    const auto created = PostJson("/garage/doors", {{"name", "side"}, {"label", "Side door"}});
    ASSERT_EQ(created->status, 201);
    const std::string path = Body(created)["uri"];
    EXPECT_EQ(Body(created)["label"], "Side door");
    ASSERT_EQ(doors->GetElements().size(), 1u);

    doors->SetPostUpdateCallback(fail);
    const auto updated = PostJson(path, {{"state", "open"}});
    ASSERT_EQ(updated->status, 200);
    EXPECT_EQ(Body(updated)["state"], "open");
    EXPECT_EQ(doors->GetElements().front()->GetFieldText("state"), "open");

    doors->SetPostRemoveCallback(fail);
    EXPECT_EQ(m_http->Delete(path.c_str())->status, 204);
    EXPECT_TRUE(doors->GetElements().empty());

    std::size_t errors = 0;
    for (const auto& line : capture.Lines()) {
        if (line.level == ara::log::LogLevel::kError &&
            line.text.find("callback failed, the change is kept: handler broke") != std::string::npos) {
            ++errors;
        }
    }
    EXPECT_EQ(errors, 3u);
}

TEST_F(ServerHttpTest, BinaryUploadAndDownloadThroughACustomType) {
    // The length is given because the text begins with a NUL, where a plain C string would end. It
    // counts 14 written bytes and the literal's closing NUL, so the upload has a NUL at both ends
    // and a line break inside.
    const std::string bytes("\x00\x01\xff binary \r\n\x7f", 15);
    const auto uploaded = m_http->Post("/garage/blobs", bytes, GarageServer::kBlobType);
    ASSERT_EQ(uploaded->status, 201);
    EXPECT_EQ(uploaded->body, "{'status':'ok'}");
    const std::string location = uploaded->HeaderValue("location");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The same prefix is then cut off to get the path the client needs.
    EXPECT_EQ(location.rfind(m_garage->Server().GetAbsoluteUri().ToString() + "/garage/blobs/", 0), 0u);
    const std::string path = location.substr(m_garage->Server().GetAbsoluteUri().ToString().size());
    EXPECT_EQ(GarageServer::BlobBytes(m_garage->Blobs()->FindByUriRecursive(location)), bytes);

    const auto binary = m_http->Get(path.c_str(), TestHttpClient::Fields{{"Accept", GarageServer::kBlobType}});
    ASSERT_EQ(binary->status, 200);
    EXPECT_EQ(binary->body, bytes);
    EXPECT_EQ(binary->HeaderValue("Content-Type"), GarageServer::kBlobType);

    // The raw bytes are given only to a client that asks for the blob type; a wildcard gets JSON
    // like an explicit request for it.
    for (const char* accept : {"application/json", "*/*"}) {
        const auto asJson = m_http->Get(path.c_str(), TestHttpClient::Fields{{"Accept", accept}});
        ASSERT_EQ(asJson->status, 200) << accept;
        EXPECT_EQ(Body(asJson)["uri"], path) << accept;
    }

    // Not exactly the custom type: the library reads the body as JSON.
    const auto withParameter =
        m_http->Post("/garage/blobs", bytes, std::string(GarageServer::kBlobType) + "; charset=utf-8");
    EXPECT_EQ(withParameter->status, 400);
    EXPECT_EQ(m_garage->Blobs()->GetElements().size(), 1u);
    EXPECT_EQ(m_http->Delete(path.c_str())->status, 204);
    EXPECT_TRUE(m_garage->Blobs()->GetElements().empty());
}

TEST_F(ServerHttpTest, QueryParametersOfTheDescriptionFilterAResource) {
    m_garage->AddLamp("ceiling", "white");
    m_garage->AddLamp("desk", "red");
    m_garage->AddLamp("door", "red")->SetFieldValue("on", true);
    const auto red = m_http->Get("/garage/lamps?color=red");
    ASSERT_EQ(red->status, 200);
    // Two lamps are red, and adding "on=true" leaves the one that was switched on, so parameters
    // are combined with "and". "shape" is not a parameter of the description and is ignored: three
    // lamps come back.
    EXPECT_EQ(Body(red)["elements"].size(), 2u);
    EXPECT_EQ(Body(m_http->Get("/garage/lamps?color=red&on=true"))["elements"].size(), 1u);
    EXPECT_EQ(Body(m_http->Get("/garage/lamps?shape=round"))["elements"].size(), 3u);
}

// A JSON body costs time that grows with the square of its members to parse:
// one over the size or member cap is refused before it is parsed, whether
// it creates or updates; a body of another type is not JSON and has only
// the transport's cap.
TEST(ServerJsonCapsTest, ABodyOverACapIsRefusedBeforeItIsParsed) {
    ScratchEtcDir etc;
    // Needs limits of its own, so it does not use the fixture, but keeps its order: the file
    // first, then the server.
    etc.Write("garage_conf.json", R"({"port": 0, "maxJsonBytes": 200, "maxJsonMembers": 5})");
    GarageServer garage;
    garage.Start();
    auto http = garage.Http();
    const auto door = garage.AddDoor("door", "x");
    const std::string path = door->GetUri().ToString();
    // A body of `size` bytes with `members` members: a name, a label, fillers.
    const auto body = [](std::size_t size, int members) {
        std::string text = R"({"name":"d")";
        // Starts at 2 because the name and the label are already two members: for 5 members it
        // adds f2, f3 and f4.
        for (int member = 2; member < members; ++member) {
            text += ",\"f" + std::to_string(member) + "\":0";
        }
        text += R"(,"label":")";
        // Fills the label until the body has exactly `size` bytes, leaving 2 for the closing quote
        // and brace. For 200 bytes and 5 members the text so far is 42 bytes, so 156 letters
        // follow. `size` must be at least the text plus 2, or the unsigned subtraction wraps
        // around.
        return text + std::string(size - text.size() - 2, 'l') + "\"}";
    };
    struct Case {
        const char* name;
        std::string target;
        std::string body;
        int status;
        const char* message;
    };
    // Members are counted at any depth: name, label, o, a, b and c make 6 and are refused. The
    // body with colons in its label has 9 colons but 2 members and passes. The pairs 200/201 bytes
    // and 5/6 members show that the caps themselves are still allowed.
    const Case cases[] = {
        {"creation at both caps", "/garage/doors", body(200, 5), 201, ""},
        {"creation a byte over the size cap", "/garage/doors", body(201, 5), 413, "200 bytes at most"},
        {"creation a member over the cap", "/garage/doors", body(200, 6), 400, "5 members at most"},
        {"colons in strings are no members", "/garage/doors", R"({"name":"d","label":"a:b:c:d:e:f:g:h"})", 201, ""},
        {"nested members count", "/garage/doors", R"({"name":"d","label":"x","o":{"a":{"b":1,"c":2}}})", 400,
         "5 members at most"},
        {"update a member over the cap", path, R"({"state":"open","a":1,"b":2,"c":3,"d":4,"e":5})", 400,
         "5 members at most"},
        {"update over the size cap", path, R"({"label":")" + std::string(200, 'l') + "\"}", 413,
         "200 bytes at most"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case because the creations that succeed add doors as the loop goes
        // on.
        const auto before = garage.Doors()->GetElements().size();
        const auto answer = http->Post(c.target.c_str(), c.body, "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status) << answer->body;
        EXPECT_NE(answer->body.find(c.message), std::string::npos) << answer->body;
        if (c.status != 201) {
            EXPECT_EQ(garage.Doors()->GetElements().size(), before);
            EXPECT_EQ(door->GetFieldText("label"), "x");
        }
    }
    // Far over the 200 bytes allowed for JSON, but accepted because the blob type is not read as
    // JSON.
    const std::string large(100000, 'b');
    EXPECT_EQ(http->Post("/garage/blobs", large, GarageServer::kBlobType)->status, 201);
}

}  // namespace
