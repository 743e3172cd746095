// The certificate store with each cap of a head at the least value its
// configuration accepts, all at once: the requests of common clients are
// served, curl's as it sends them and the ones that Python's urllib,
// http.client and requests and wget sent (tests/data/zorn/client-heads), and
// so is a request line of the 8000 bytes HTTP/1.1 recommends a server takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/zorn/server/http/ServerConfiguration.h"
#include "tests/common/ReadFile.h"
#include "tests/platform/zorn/support/RawHttpClient.h"
#include "tests/zorn_model/RunningCdnService.h"

namespace {

using pnc::test::RunningCdnService;
using zorn::detail::ServerConfiguration;
using zorn::test::RawHttpClient;

constexpr const char* kBinary = "application/x-pnc";
// What the recorded requests were sent to, and the secret they presented.
constexpr const char* kRecordedHost = "127.0.0.1:18301";
constexpr const char* kRecordedAuthorization = "Bearer 0123456789abcdef0123456789abcdef";

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// What the store answers to `request` on a connection of its own.
int StatusOf(const RunningCdnService& cdn, const std::string& request) {
    RawHttpClient client(cdn.Port());
    client.Send(request);
    return RawHttpClient::Status(client.ReadAnswer());
}

TEST(CdnLeastCapsTest, TheRequestsOfCommonClientsAreServed) {
    RunningCdnService cdn(nlohmann::json{{"port", 0},
                                         {"maxHeaderBytes", ServerConfiguration::kHeaderBytesAccepted.least},
                                         {"maxHeaderLines", ServerConfiguration::kHeaderLinesAccepted.least},
                                         {"maxLineBytes", ServerConfiguration::kLineBytesAccepted.least}}
                              .dump());
    const auto uploaded = cdn.Upload("certificate bytes", kBinary);
    ASSERT_EQ(uploaded.status, 201);
    EXPECT_EQ(cdn.Download(uploaded.headers.at("location"), kBinary).body, "certificate bytes");
    EXPECT_EQ(cdn.Download(cdn.UriOf("/cdn/certificates"), "").status, 200);
    EXPECT_EQ(cdn.Delete(uploaded.headers.at("location")).status, 204);

    std::size_t recorded = 0;
    for (const auto& file : std::filesystem::directory_iterator(PNC_TEST_DATA "/zorn/client-heads")) {
        if (file.path().extension() != ".http") {
            continue;
        }
        SCOPED_TRACE(file.path().filename().string());
        std::string request = pnc::test::ReadFile(file.path());
        Replace(request, kRecordedHost, "127.0.0.1:" + std::to_string(cdn.Port()));
        Replace(request, kRecordedAuthorization, pnc::test::ClientAuthorization());
        EXPECT_EQ(StatusOf(cdn, request), request.rfind("POST ", 0) == 0 ? 201 : 200);
        ++recorded;
    }
    EXPECT_EQ(recorded, 7u);

    const std::string start = "GET /cdn/certificates?pad=";
    const std::string end = " HTTP/1.1";
    const std::string line = start + std::string(8000 - start.size() - end.size(), 'p') + end;
    ASSERT_EQ(line.size(), 8000u);
    EXPECT_EQ(StatusOf(cdn, line + "\r\nHost: 127.0.0.1\r\nAuthorization: " + pnc::test::ClientAuthorization() +
                                "\r\nConnection: close\r\n\r\n"),
              200);
}

}  // namespace
