// The bytes of the server's answers as its clients have always read them: each
// case sends its requests on one connection and compares everything that came
// back until the server closed it with the bytes expected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/common/ScratchEtcDir.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/platform/zorn/support/RawHttpClient.h"

namespace {

using zorn::test::GarageServer;
using zorn::test::RawHttpClient;

// Three bytes over 1 MiB, so sending it in blocks of a power of two leaves a short last piece. It
// stays below the maxBodyBytes of 2097152 set in the fixture, so the upload is accepted.
constexpr std::size_t kLargeBlob = 1024 * 1024 + 3;

// Multiplying by 7 alone would repeat every 256 bytes, and a lost or swapped block would go
// unseen. The division shifts the sequence by one every 4093 bytes: index 0 gives 0, while index
// 4096 gives 28672 + 1, which is 1 as a byte.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        bytes[index] = static_cast<char>(index * 7 + index / 4093);
    }
    return bytes;
}

class AnswerBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before the server is created, since it holds the settings for that server. Port
        // 0 lets the system pick a free port, which the tests then ask the server for.
        m_etc.Write("garage_conf.json", R"({"port": 0, "maxBodyBytes": 2097152})");
        m_garage = std::make_unique<GarageServer>();
        m_garage->Start();
    }

    // The path of a blob of these bytes, uploaded as a client does.
    std::string UploadBlob(const std::string& bytes) const {
        RawHttpClient client(m_garage->Port());
        // Asks for the connection to be closed, because the answer is read until the server closes
        // it.
        client.Send(std::string("POST /garage/blobs HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n") +
                    "Content-Type: " + GarageServer::kBlobType + "\r\nContent-Length: " +
                    std::to_string(bytes.size()) + "\r\n\r\n" + bytes);
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(closed);
        const std::string base = m_garage->Server().GetAbsoluteUri().ToString();
        // The answer names the new blob by its absolute URI. The base is cut off and the rest of
        // the line kept, so base + "/garage/blobs/7" yields "/garage/blobs/7". When there is no
        // such URI the test is marked failed and an empty path is returned.
        const std::size_t start = answer.find(base + "/garage/blobs/");
        EXPECT_NE(start, std::string::npos) << answer;
        return start == std::string::npos ? std::string()
                                          : answer.substr(start + base.size(), answer.find("\r\n", start) -
                                                                                   start - base.size());
    }

    // Declared before the server, so the folder with its configuration is removed only after the
    // server is gone.
    pnc::test::ScratchEtcDir m_etc;
    std::unique_ptr<GarageServer> m_garage;
};

// Each entry in `fields` must bring its own line ending; the last "\r\n" here is the empty line
// that ends the head.
std::string Request(const std::string& method, const std::string& path, const std::string& fields = "") {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

TEST_F(AnswerBytesTest, AnswersAreTheBytesTheyAlwaysWere) {
    // The length is given because the text contains a NUL byte: without it the string would end
    // after the six characters of "small ". The body also holds a line ending and a byte beyond
    // ASCII, which must come back unchanged.
    const std::string small("small \x00\xff body\r\n", 15);
    const std::string smallLength = std::to_string(small.size());
    const std::string large = Pattern(kLargeBlob);
    // The uploads use connections of their own, so the keep-alive count in the expected answers
    // starts afresh on each case's connection.
    const std::string smallBlob = UploadBlob(small);
    const std::string largeBlob = UploadBlob(large);
    const std::string blobAccept = std::string("Accept: ") + GarageServer::kBlobType + "\r\n";
    const std::string close = "Connection: close\r\n";
    const std::string blobHead = "HTTP/1.1 200 OK\r\nContent-Type: application/x-garage-blob\r\nContent-Length: ";

    struct Case {
        const char* name;
        // Sent together on one connection. The last one must make the server close it, by
        // "Connection: close" or by being refused, since the answers are read up to that point.
        std::vector<std::string> requests;
        std::string expected;
        // Takes a little at a time through a small receive buffer, so that the
        // server's socket takes each answer in many parts.
        bool slowReader = false;
    };
    // Lengths and the order of fields are part of what is compared. A HEAD answer states the
    // length of the body it leaves out, so the next answer follows its empty line at once. The 413
    // case announces 2097153 bytes, one over the limit, and sends none of them: the refusal must
    // come from the head alone.
    const Case cases[] = {
        {"a small body kept alive, then one closed",
         {Request("GET", smallBlob, blobAccept), Request("GET", smallBlob, blobAccept + close)},
         blobHead + smallLength + "\r\nKeep-Alive: timeout=5, max=99\r\n\r\n" + small + blobHead +
             smallLength + "\r\nConnection: close\r\n\r\n" + small},
        {"a large body, closed",
         {Request("GET", largeBlob, blobAccept + close)},
         blobHead + std::to_string(kLargeBlob) + "\r\nConnection: close\r\n\r\n" + large},
        {"a large body kept alive, to a slow reader",
         {Request("GET", largeBlob, blobAccept), Request("GET", smallBlob, blobAccept + close)},
         blobHead + std::to_string(kLargeBlob) + "\r\nKeep-Alive: timeout=5, max=99\r\n\r\n" + large + blobHead +
             smallLength + "\r\nConnection: close\r\n\r\n" + small,
         true},
        {"HEAD of a small and of a large body",
         {Request("HEAD", smallBlob, blobAccept), Request("HEAD", largeBlob, blobAccept + close)},
         blobHead + smallLength + "\r\nKeep-Alive: timeout=5, max=99\r\n\r\n" + blobHead + std::to_string(kLargeBlob) +
             "\r\nConnection: close\r\n\r\n"},
        {"the service list as JSON",
         {Request("GET", "/", "Accept: application/json\r\n" + close)},
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 129\r\nConnection: close\r\n\r\n"
         R"({"name":"garage","services":[{"id":"00000000-0000-0000-0000-000000000000","uri":"/garage",)"
         R"("name":"garage","versions":["1.0.0"]}]})"},
        {"error bodies of the handler: 404, then 405 with Allow",
         {Request("GET", "/garage/nowhere"), Request("DELETE", "/garage/lamps", close)},
         "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 36\r\n"
         "Keep-Alive: timeout=5, max=99\r\n\r\n"
         R"({"status":404,"message":"Not Found"})"
         "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\nContent-Type: application/json\r\n"
         "Content-Length: 45\r\nConnection: close\r\n\r\n"
         R"({"status":405,"message":"Method Not Allowed"})"},
        {"an error body of the server's own: 415 before the body",
         {Request("POST", "/garage/doors", "Content-Type: multipart/form-data; boundary=x\r\nContent-Length: 2\r\n") +
          "xx"},
         "HTTP/1.1 415 Unsupported Media Type\r\nContent-Type: application/json\r\nContent-Length: 49\r\n"
         "Connection: close\r\n\r\n"
         R"({"status":415,"message":"Unsupported Media Type"})"},
        {"a refusal: 413 before the body",
         {Request("POST", "/garage/blobs", "Content-Type: application/x-garage-blob\r\nContent-Length: 2097153\r\n")},
         "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\nConnection: close\r\n"
         "Content-Length: 44\r\n\r\n"
         R"({"status":413,"message":"Payload Too Large"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpClient client(m_garage->Port(), c.slowReader ? 4096 : 0);
        ASSERT_TRUE(client.Connected());
        // Joined so that a later request can reach the server while an earlier one is still being
        // answered; the answers must still come in the order of the requests.
        std::string requests;
        for (const auto& request : c.requests) {
            requests += request;
        }
        ASSERT_TRUE(client.Send(requests));
        bool closed = false;
        const std::string answers = client.ReadUntilClosed(closed, RawHttpClient::kBound, c.slowReader ? 997 : 0);
        // Tells an end by the server's close from reading that stopped for another reason, such as
        // the bound.
        EXPECT_TRUE(closed);
        EXPECT_EQ(answers.size(), c.expected.size());
        // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both strings, over a
        // megabyte each for the large blob. On failure only the first 600 bytes are shown, and the
        // size check above tells whether bytes are missing or extra.
        EXPECT_TRUE(answers == c.expected) << answers.substr(0, 600);
    }
}

}  // namespace
