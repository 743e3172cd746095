#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "tests/zorn_model/RunningCdnService.h"
#include "zorn_model/cdn/Certificates.h"
#include "zorn_model/descriptions/DescriptionTexts.h"

namespace {

using pnc::pnc_zorn::cdn::CCDNService;
using pnc::test::RunningCdnService;

constexpr const char* kBinaryType = "application/x-pnc";

// "/cdn/certificates/" and a version-4 Uuid.
const std::regex kReference("/cdn/certificates/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

std::string ReferenceOf(const std::string& location) {
    const auto at = location.find("/cdn/certificates/");
    return at == std::string::npos ? std::string() : location.substr(at);
}

ara::rest::Uuid UuidOf(const std::string& reference) {
    return ara::rest::Uuid::FromString(reference.substr(reference.rfind('/') + 1));
}

std::string EveryByteValue(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 % 256);
    }
    return bytes;
}

class CdnServiceTest : public ::testing::Test {
protected:
    RunningCdnService m_cdn;
};

TEST_F(CdnServiceTest, ABinaryUploadAnswersLocationAndEntityTag) {
    struct Case {
        std::string bytes;
        std::string etag;
    };
    const std::vector<Case> cases{{"abc", "\"32d82bf8ed3dba39\""}, {"", "\"553e93901e462a6e\""}};
    const std::string base = "http://127.0.0.1:" + std::to_string(m_cdn.Port());
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.bytes);
        const auto answer = m_cdn.Upload(entry.bytes, kBinaryType);
        EXPECT_EQ(answer.status, 201);
        EXPECT_EQ(answer.body, "{'status':'ok'}");
        EXPECT_EQ(answer.headers.at("etag"), entry.etag);
        const std::string location = answer.headers.at("location");
        EXPECT_EQ(location.rfind(base + "/cdn/certificates/", 0), 0u) << location;
        ASSERT_TRUE(std::regex_match(ReferenceOf(location), kReference)) << location;
        const auto stored = m_cdn.Service().GetCertificate(location);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->GetBinaryData(), entry.bytes);
        EXPECT_EQ(stored->GetName(), "CertificateObject");
    }
    EXPECT_EQ(cases.front().etag.size(), 18u);
}

TEST_F(CdnServiceTest, TheSameBytesTwiceMakeTwoObjectsWithOneTag) {
    const auto first = m_cdn.Upload("same bytes", kBinaryType);
    const auto second = m_cdn.Upload("same bytes", kBinaryType);
    ASSERT_EQ(first.status, 201);
    ASSERT_EQ(second.status, 201);
    EXPECT_NE(first.headers.at("location"), second.headers.at("location"));
    EXPECT_EQ(first.headers.at("etag"), second.headers.at("etag"));
    EXPECT_EQ(m_cdn.Service().GetCertificatesResource()->GetElements().size(), 2u);
}

TEST_F(CdnServiceTest, OtherContentTypesAreTheLibrarysJsonCreation) {
    for (const std::string type : {"application/x-pnc; charset=utf-8", "Application/X-PNC", "application/json"}) {
        SCOPED_TRACE(type);
        const auto answer = m_cdn.Upload(R"({"name":"made by the library"})", type);
        EXPECT_EQ(answer.status, 201);
        EXPECT_EQ(answer.headers.count("etag"), 0u);
        const auto json = nlohmann::json::parse(answer.body, nullptr, false);
        ASSERT_TRUE(json.is_object()) << answer.body;
        EXPECT_EQ(json.value("name", ""), "made by the library");
        const auto made = m_cdn.Service().GetCertificate(answer.headers.at("location"));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetUri().ToString(), "/cdn/certificates/" + made->GetUuid().ToString());
        EXPECT_EQ(made->GetBinaryData(), "");
    }
}

TEST_F(CdnServiceTest, ABinaryDownloadGivesTheBytesUnchangedAndAnyOtherTheJsonForm) {
    const std::string bytes = EveryByteValue(1024 * 1024);
    const auto upload = m_cdn.Upload(bytes, kBinaryType);
    ASSERT_EQ(upload.status, 201);
    const std::string location = upload.headers.at("location");

    const auto binary = m_cdn.Download(location, kBinaryType);
    EXPECT_EQ(binary.status, 200);
    EXPECT_TRUE(binary.body == bytes) << "the download differs from the upload";

    for (const std::string accept : {"application/json", ""}) {
        SCOPED_TRACE("Accept: " + accept);
        const auto answer = m_cdn.Download(location, accept);
        EXPECT_EQ(answer.status, 200);
        const auto json = nlohmann::json::parse(answer.body, nullptr, false);
        ASSERT_TRUE(json.is_object()) << answer.body.substr(0, 80);
        EXPECT_EQ(json.value("uri", ""), ReferenceOf(location));
        EXPECT_EQ(json.value("name", ""), "CertificateObject");
        EXPECT_FALSE(json.contains("details"));
    }
}

TEST_F(CdnServiceTest, StoredObjectsAreFoundByReferenceAndLocationUntilDeleted) {
    ara::log::CaptureSink log;
    const std::string reference = m_cdn.Service().StoreCertificate("stored bytes");
    ASSERT_TRUE(std::regex_match(reference, kReference)) << reference;
    for (const auto& uri : {reference, m_cdn.UriOf(reference)}) {
        const auto found = m_cdn.Service().GetCertificate(uri);
        ASSERT_TRUE(found) << uri;
        EXPECT_EQ(found->GetBinaryData(), "stored bytes");
        EXPECT_EQ(found->GetName(), "CustomCertificate");
    }
    EXPECT_TRUE(log.Contains("[CDNService] Certificate found. Binary data size: 12"));

    m_cdn.Service().DeleteCertificate(UuidOf(reference));
    EXPECT_FALSE(m_cdn.Service().GetCertificate(reference));
    EXPECT_TRUE(log.Contains("[CDNService] Failed to find the given reference"));
    m_cdn.Service().DeleteCertificate(UuidOf(reference));
    EXPECT_EQ(m_cdn.Download(m_cdn.UriOf(reference), kBinaryType).status, 404);
}

TEST_F(CdnServiceTest, AnHttpDeleteRemovesTheObject) {
    const std::string location = m_cdn.Upload("to be deleted", kBinaryType).headers.at("location");
    EXPECT_EQ(m_cdn.Delete(location).status, 204);
    EXPECT_EQ(m_cdn.Download(location, kBinaryType).status, 404);
    EXPECT_FALSE(m_cdn.Service().GetCertificate(location));
}

TEST_F(CdnServiceTest, TheAbsolutePathEndsInOneSlashAndUrisBuiltFromItReachTheStore) {
    const std::string& path = m_cdn.AbsolutePath();
    EXPECT_EQ(path, "http://127.0.0.1:" + std::to_string(m_cdn.Port()) + "/");
    const std::string reference = m_cdn.Service().StoreCertificate("fetched by its built URI");
    const auto answer = m_cdn.Download(m_cdn.UriOf(reference), kBinaryType);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "fetched by its built URI");
}

TEST_F(CdnServiceTest, TheServiceIsDescribedAndOfferedInVersion020) {
    const auto answer = m_cdn.Download(m_cdn.UriOf("/cdn"), "application/json");
    ASSERT_EQ(answer.status, 200);
    const auto json = nlohmann::json::parse(answer.body, nullptr, false);
    EXPECT_EQ(json.value("versions", nlohmann::json()), nlohmann::json::array({"0.2.0"})) << answer.body;
    EXPECT_EQ(json.value("description", ""), zorn::server::DescriptionTexts::Cdn().ServiceDescription());
    const auto& texts = zorn::server::DescriptionTexts::Cdn();
    EXPECT_EQ(texts.ResourceNames(), (std::vector<std::string>{"images", "certificates"}));
    EXPECT_EQ(
        texts.ServiceText().rfind(R"({"name":"zorn.service.cdn","description":"The content delivery network is )", 0),
        0u);
    EXPECT_EQ(texts.ResourceText("certificates"),
              R"({"certificates":{"endpoints":{"resource":{"post":{"parameters":{"method":"post",)"
              R"("resource":"cdn.certificates","description":"see model description","properties":{}}},"get":{}},)"
              R"("element":{"get":{},"delete":{}}},"description":"Retrieve binary certificates.",)"
              R"("model":{"resource":"cdn.certificates","name":"certificateObject","properties":{)"
              R"("name":{"description":"shown name","type":"string"},)"
              R"("details":{"description":"certificate text","type":"string"},)"
              R"("id":{"format":"uuid","description":"identifier","type":"string"},)"
              R"("uri":{"format":"uri","description":"object uri","type":"string"}}},)"
              R"("systemTriggeredEvents":["resource","element"]}})");
    const auto resource = m_cdn.Service().GetCertificatesResource();
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->GetUuid(), ara::rest::Uuid::MakeV5("/cdn/certificates"));
    EXPECT_EQ(resource->GetFieldText("description"), "Retrieve binary certificates.");
}

TEST(CdnServiceStartTest, TheAbsolutePathIsEmptyBeforeTheStartAndAfterAFailedOne) {
    RunningCdnService first;
    first.Etc().Write("cdn_conf.json", R"({"port":)" + std::to_string(first.Port()) + "}");
    ara::log::CaptureSink log;
    CCDNService second;
    std::string path = "before";
    second.GetServerAbsolutePath(path);
    EXPECT_EQ(path, "");
    second.StartServer();
    second.GetServerAbsolutePath(path);
    EXPECT_EQ(path, "");
    EXPECT_TRUE(log.ContainsFragment("Failed to start server:"));
    EXPECT_FALSE(log.ContainsFragment("Make for Zorn"));
}

TEST(CdnServiceStartTest, AFailedConstructionLeavesAServiceWithoutServerThatAnswersEmpty) {
    pnc::test::ScratchEtcDir etc;
    ara::log::CaptureSink log;
    CCDNService service("cdn", "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/cdn_conf.json",
                        [] { throw std::runtime_error("no tree"); });
    EXPECT_TRUE(log.Contains("Failed to start server: Make for Zorn threw exception: no tree"));
    EXPECT_FALSE(service.GetCdnZornServer());

    service.StartServer();
    EXPECT_EQ(service.StoreCertificate("lost"), "");
    service.StopServer();
    EXPECT_FALSE(service.GetCertificatesResource());
    EXPECT_FALSE(service.GetCertificate("/cdn/certificates/x"));
    service.DeleteCertificate(ara::rest::Uuid::MakeV4());
    std::string path;
    service.GetServerAbsolutePath(path);
    EXPECT_EQ(path, "");

    const std::string nullServer = "[Internal] CCDNService::m_cdnZornServer is a nullptr...";
    std::vector<std::pair<std::string, ara::log::LogLevel>> seen;
    for (const auto& line : log.Lines()) {
        if (line.text == nullServer ||
            line.text == "[Internal] CCDNService::m_cdnZornServer or certificateObject are nullptr...") {
            seen.emplace_back(line.text, line.level);
        }
    }
    EXPECT_EQ(
        seen,
        (std::vector<std::pair<std::string, ara::log::LogLevel>>{
            {nullServer, ara::log::LogLevel::kDebug},
            {"[Internal] CCDNService::m_cdnZornServer or certificateObject are nullptr...", ara::log::LogLevel::kError},
            {nullServer, ara::log::LogLevel::kDebug}}));
}

// The store keeps its objects in memory: beyond its limits of objects and
// bytes (cdn_conf.json) a client's creation is answered 507 and the store
// holds what it held; a deletion makes room again. The process's own objects
// are stored whatever the clients' hold, and take no room of theirs.
TEST(CdnServiceLimitsTest, BeyondItsLimitsTheStoreRefusesClientsButNeverTheProcess) {
    RunningCdnService cdn(R"({"port":0,"maxStoredObjects":3,"maxStoredBytes":10})");
    const auto resource = cdn.Service().GetCertificatesResource();
    const auto first = cdn.Upload("123456", kBinaryType);
    ASSERT_EQ(first.status, 201);
    struct Case {
        const char* name;
        std::function<int()> create;  // the status, 201 when stored
        int status;
    };
    const auto store = [&](const std::string& bytes) {
        return [&cdn, bytes] { return cdn.Service().StoreCertificate(bytes).empty() ? 507 : 201; };
    };
    const auto upload = [&](const std::string& bytes) { return [&cdn, bytes] { return cdn.Upload(bytes, kBinaryType).status; }; };
    const Case cases[] = {
        {"an upload over the bytes", upload("12345"), 507},
        {"a store of the process's own over the bytes", store("12345"), 201},
        {"an upload that fills the bytes", upload("1234"), 201},
        {"a JSON creation of the third object", [&] { return cdn.Upload(R"({"name":"x"})", "application/json").status; },
         201},
        {"an empty upload over the objects", upload(""), 507},
        {"a JSON creation over the objects", [&] { return cdn.Upload(R"({"name":"y"})", "application/json").status; },
         507},
        {"a store of the process's own over the objects", store(""), 201},
        {"an upload after the process's own", upload(""), 507},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = resource->GetElements().size();
        const int status = c.create();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(resource->GetElements().size(), before + (status == 201 ? 1 : 0));
    }
    const auto refused = cdn.Upload("", kBinaryType);
    EXPECT_EQ(nlohmann::json::parse(refused.body, nullptr, false).value("message", ""),
              "Insufficient Storage: the store holds no more objects or bytes");
    EXPECT_EQ(refused.headers.count("location"), 0u);

    ASSERT_EQ(cdn.Delete(first.headers.at("location")).status, 204);
    EXPECT_EQ(cdn.Upload("123456", kBinaryType).status, 201) << "the deletion made room";
}

}  // namespace
