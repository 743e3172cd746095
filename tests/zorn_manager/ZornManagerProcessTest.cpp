// The real pnc-app on a fresh token, data folder and configuration folder:
// the zorn manager serves both zorn services to the clients that hold the
// client secret, and the process stops cleanly.
#include <gtest/gtest.h>
#include <signal.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/zorn/common/rest/Uri.h"
#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/JsonRequest.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ShellCommand.h"
#include "tests/platform/zorn/support/RawHttpClient.h"
#include "tests/platform/zorn/support/TransferCodings.h"
#include "tools/pnc-provision/FreshToken.h"
#include "tools/pnc-provision/TokenLabels.h"

namespace {

using namespace std::chrono_literals;

// pnc-app on a fresh token, data folder and configuration folder; a test
// changes them before Start.
class ZornManagerProcess : public ::testing::Test {
protected:
    // Starts the process and waits until its components run.
    pnc::test::AppProcess& Start() {
        m_app = std::make_unique<pnc::test::AppProcess>();
        EXPECT_TRUE(m_app->WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
        return *m_app;
    }

    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;

private:
    std::unique_ptr<pnc::test::AppProcess> m_app;
};

TEST_F(ZornManagerProcess, ServesBothZornServicesAndStopsCleanly) {
    auto& app = Start();
    ASSERT_TRUE(app.WaitForLine("[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY."));
    const std::string base = app.ServedBase("pnc_zorn");
    ASSERT_FALSE(base.empty());
    EXPECT_FALSE(app.ServedBase("cdn").empty());

    const auto root = pnc::test::JsonRequest("GET", base + "/").body;
    ASSERT_TRUE(root.is_object()) << root.dump();
    ASSERT_EQ(root["services"].size(), 2u) << root.dump();
    EXPECT_EQ(root["services"][0]["name"], "FactoryReset");
    EXPECT_EQ(root["services"][1]["name"], "PlugAndChargeCertificateAdministration");

    const auto status = app.StopOnSignal(SIGTERM, 2s);
    ASSERT_TRUE(status.has_value()) << "no orderly exit within 2 s\n" << app.StopLines();
    EXPECT_EQ(*status, 0);
    for (const auto& line : app.Lines()) {
        EXPECT_EQ(line.find("Sanitizer"), std::string::npos) << line;
    }
}

// What a local user without the secret sees: any other user of the machine
// reaches the ports, so a request without the secret is answered 401 and the
// vehicle key survives a factory reset it asks for.
TEST_F(ZornManagerProcess, AClientWithoutTheSecretChangesNothing) {
    token.SeedVehicle(0);
    auto& app = Start();
    const std::string zorn = app.ServedBase("pnc_zorn");
    const std::string cdn = app.ServedBase("cdn");
    ASSERT_FALSE(zorn.empty());
    const auto resets = pnc::test::JsonRequest("GET", zorn + "/FactoryReset/resets");
    ASSERT_EQ(resets.status, 200);
    ASSERT_EQ(resets.body["elements"].size(), 1u) << resets.body.dump();
    const std::string reset = zorn + resets.body["elements"][0]["uri"].get<std::string>();
    const std::string vehicleKey = pnc::provisioning::TokenLabels::VehicleElement(8, 0);

    struct Case {
        const char* name;
        std::string method;
        std::string uri;
        std::vector<std::string> headers;
        std::optional<std::string> body;
    };
    const std::vector<std::string> asNobody{"Authorization:", "Content-Type: application/json"};
    const std::vector<std::string> withWrongSecret{"Authorization: Bearer 0000", "Content-Type: application/json"};
    const Case cases[] = {
        {"factory reset without a secret", "POST", reset, asNobody, R"({"isFactoryDefault":true})"},
        {"factory reset with a wrong secret", "POST", reset, withWrongSecret, R"({"isFactoryDefault":true})"},
        {"read of the status", "GET", zorn + "/PlugAndChargeCertificateAdministration/pncStatus", asNobody, {}},
        {"subscription to the resets", "GET", zorn + "/FactoryReset/resets",
         {"Authorization:", "Accept: text/event-stream"}, {}},
        {"upload to the store", "POST", cdn + "/cdn/certificates",
         {"Authorization:", "Content-Type: application/x-pnc"}, "abc"},
        {"listing of the store", "GET", cdn + "/cdn/certificates", withWrongSecret, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = pnc::test::CurlRequest(c.method, c.uri, c.headers, c.body);
        EXPECT_EQ(answer.status, 401) << answer.body;
    }
    EXPECT_TRUE(token.Contains(vehicleKey, Botan::PKCS11::ObjectClass::PrivateKey)) << "no reset ran";
    const auto store = pnc::test::JsonRequest("GET", cdn + "/cdn/certificates");
    ASSERT_EQ(store.status, 200);
    EXPECT_TRUE(store.body["elements"].empty()) << store.body.dump();

    // The same reset with the secret is carried out.
    EXPECT_EQ(pnc::test::JsonRequest("POST", reset, R"({"isFactoryDefault":true})").status, 200);
    EXPECT_TRUE(pnc::test::Eventually(
        [&] { return !token.Contains(vehicleKey, Botan::PKCS11::ObjectClass::PrivateKey); }, 20s));
    for (const auto& line : app.Lines()) {
        EXPECT_EQ(line.find(pnc::test::ClientAuthorization().substr(7)), std::string::npos) << "secret logged: " << line;
    }
}

// A secret file that is not there fails closed: both servers refuse every
// request, and each says at start which setting to fix.
TEST_F(ZornManagerProcess, WithoutItsSecretFileEveryRequestIsRefused) {
    const std::string presented = pnc::test::ClientAuthorization();
    const std::string missing = folders.data.Path().string() + "/no-secret";
    ::setenv("PNC_REST_SECRET_FILE", missing.c_str(), 1);
    auto& app = Start();
    for (const char* server : {"pnc_zorn", "cdn"}) {
        SCOPED_TRACE(server);
        const std::string line = std::string("Zorn server ") + server +
                                 " answers every request 401: REST client secret file " + missing +
                                 " (PNC_REST_SECRET_FILE) cannot be read";
        EXPECT_EQ(app.Count(line), 1u);
        EXPECT_EQ(app.Count(" error " + line), 1u) << "at error level";
        const std::string resource = std::string(server) == "cdn" ? "/cdn/certificates" : "/FactoryReset/resets";
        for (const std::string& path : {std::string("/"), resource}) {
            EXPECT_EQ(pnc::test::CurlRequest("GET", app.ServedBase(server) + path, {"Authorization: " + presented})
                          .status,
                      401)
                << path;
        }
    }
}

// A body of many members costs time that grows with their square to parse
// (100,000 members took 47 s of a core): one over the caps of
// pnc_zorn_conf.json is refused before it is parsed, and nothing is made.
TEST_F(ZornManagerProcess, AJsonBodyOverItsCapsIsRefusedBeforeItIsParsed) {
    auto& app = Start();
    const std::string contracts = app.ServedBase("pnc_zorn") + "/PlugAndChargeCertificateAdministration/pncContracts";
    const auto members = [](int count) {
        std::string body = R"({"name":"3","contractCertificateRef":"http://127.0.0.1:1/cdn/certificates/x")";
        for (int member = 0; member < count; ++member) {
            body += ",\"k" + std::to_string(member) + "\":0";
        }
        return body + "}";
    };
    struct Case {
        const char* name;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"100,000 members in 1 MB", members(100000), 413},
        {"1,000 members in 10 KB", members(1000), 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pnc::test::JsonRequest("POST", contracts, c.body).status, c.status);
    }
    const auto listed = pnc::test::JsonRequest("GET", contracts);
    ASSERT_EQ(listed.status, 200);
    EXPECT_TRUE(listed.body["elements"].empty()) << listed.body.dump();
}

// A reference names an object of the store only with the store's own scheme,
// host and port and without user information, query or fragment; the
// element then shows the store's location of the object, never the
// client's text.
TEST_F(ZornManagerProcess, OnlyReferencesToTheStoresOwnObjectsAreTaken) {
    auto& app = Start();
    const std::string zorn = app.ServedBase("pnc_zorn");
    const std::string cdn = app.ServedBase("cdn");
    const std::string authority = cdn.substr(std::string("http://").size());
    struct Resource {
        std::string path;
        std::string field;
        std::string extra;  // further members of the creation
    };
    const Resource resources[] = {
        {"/PlugAndChargeCertificateAdministration/pncContracts", "contractCertificateRef", R"("name":"3",)"},
        {"/PlugAndChargeCertificateAdministration/pncRootCaCertificateContainers", "rootCertificateContainerRef", ""},
    };
    for (const auto& resource : resources) {
        SCOPED_TRACE(resource.field);
        const auto uploaded =
            pnc::test::CurlRequest("POST", cdn + "/cdn/certificates", {"Content-Type: application/x-pnc"}, "abc");
        ASSERT_EQ(uploaded.status, 201);
        const std::string location = uploaded.headers.at("location");
        const std::string path = location.substr(cdn.size());
        const auto create = [&](const std::string& reference) {
            return pnc::test::JsonRequest("POST", zorn + resource.path,
                                          "{" + resource.extra + "\"" + resource.field + "\":\"" + reference + "\"}");
        };
        for (const std::string& reference :
             {"http://evil.example" + path, "http://user:pw@" + authority + path, zorn + path, path,
              location + "?x=1", location + "#f"}) {
            EXPECT_EQ(create(reference).status, 409) << reference;
        }
        EXPECT_TRUE(pnc::test::JsonRequest("GET", zorn + resource.path).body["elements"].empty());

        const auto taken = create("HTTP://" + authority + path);
        EXPECT_EQ(taken.status, 201) << taken.body.dump();
        EXPECT_EQ(taken.body[resource.field]["uri"], location) << taken.body.dump();
    }
}

// A refusal names what failed where the check knows it, and a creation
// carries only what its description declares: a client cannot write the
// EMAID that every other client then reads.
TEST_F(ZornManagerProcess, RefusalsNameWhatFailedAndACreationTakesOnlyDeclaredFields) {
    auto& app = Start();
    const std::string zorn = app.ServedBase("pnc_zorn");
    const std::string contracts = zorn + "/PlugAndChargeCertificateAdministration/pncContracts";
    const auto uploaded = pnc::test::CurlRequest("POST", app.ServedBase("cdn") + "/cdn/certificates",
                                                 {"Content-Type: application/x-pnc"}, "abc");
    ASSERT_EQ(uploaded.status, 201);
    const std::string location = uploaded.headers.at("location");
    const auto firstUri = [&](const std::string& resource) {
        const auto listed = pnc::test::JsonRequest("GET", zorn + resource);
        return listed.body["elements"].empty() ? std::string() : zorn + listed.body["elements"][0]["uri"].get<std::string>();
    };
    const std::string activation = firstUri("/PlugAndChargeCertificateAdministration/switchControls");
    const std::string reset = firstUri("/FactoryReset/resets");
    ASSERT_FALSE(activation.empty());
    ASSERT_FALSE(reset.empty());
    const auto switches = pnc::test::JsonRequest("GET", zorn + "/PlugAndChargeCertificateAdministration/switchControls");
    ASSERT_EQ(switches.body["elements"][0]["name"], "activationState") << switches.body.dump();
    struct Case {
        const char* name;
        std::string uri;
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {"a contract with an EMAID of the client's", contracts,
         R"({"name":"3","contractCertificateRef":")" + location + R"(","contractId":"DE-FAKE-EMAID"})",
         "Conflict: not allowed parameter(s) included: contractId"},
        {"a contract without its reference", contracts, R"({"name":"3"})",
         "Conflict: required parameter(s) missing: contractCertificateRef"},
        {"a reset without isFactoryDefault", reset, R"({"restrictionReason":"speed"})",
         "Conflict: required parameter(s) missing: isFactoryDefault"},
        {"a switch update with a foreign field", activation, R"({"switchValue":"activated","colour":"red"})",
         "Conflict: not allowed parameter(s) included: colour"},
        {"an activation while nothing is available", activation, R"({"switchValue":"activated"})",
         "Conflict: request refused: switchValue activated is not allowed while availabilityState is none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = pnc::test::JsonRequest("POST", c.uri, c.body);
        EXPECT_EQ(answer.status, 409);
        EXPECT_EQ(answer.body.value("message", ""), c.message) << answer.body.dump();
    }
    const auto listed = pnc::test::JsonRequest("GET", contracts);
    EXPECT_TRUE(listed.body["elements"].empty()) << listed.body.dump();
    EXPECT_EQ(listed.body.dump().find("DE-FAKE-EMAID"), std::string::npos);
}

// The store keeps every upload in memory: beyond the 32 MiB of
// cdn_conf.json an upload is answered 507 and the store keeps what it held.
TEST_F(ZornManagerProcess, TheStoreTakesNoMoreThanItsConfiguredBytes) {
    auto& app = Start();
    const std::string store = app.ServedBase("cdn") + "/cdn/certificates";
    const std::string upload(4000000, 'u');
    for (int round = 0; round < 8; ++round) {
        ASSERT_EQ(pnc::test::CurlRequest("POST", store, {"Content-Type: application/x-pnc"}, upload).status, 201)
            << round;
    }
    EXPECT_EQ(pnc::test::CurlRequest("POST", store, {"Content-Type: application/x-pnc"}, upload).status, 507);
    EXPECT_EQ(pnc::test::JsonRequest("GET", store).body["elements"].size(), 8u);
}

// A port that another program holds: the start says which file's "port"
// to change, in a line of the server's part (the store's CDN, the main
// server's MPV), as the README names them.
TEST_F(ZornManagerProcess, APortInUseNamesTheConfigurationFileAndItsPort) {
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const std::pair<std::string, std::string> servers[] = {{"pnc_zorn_conf.json", "MPV"}, {"cdn_conf.json", "CDN"}};
    for (const auto& [file, context] : servers) {
        SCOPED_TRACE(file);
        const std::string path = folders.etc.Path() + "/" + file;
        const std::string product = pnc::test::ReadFile(path);
        folders.etc.Write(file, R"({"address":"127.0.0.1","port":)" + port + "}");
        auto& app = Start();
        EXPECT_EQ(app.Count(" PNC " + context + " error Failed to start server:cannot bind 127.0.0.1:" + port +
                            ": Address already in use; change \"port\" in " + path),
                  1u);
        EXPECT_EQ(app.Count("; change \"port\" in "), 1u) << "only the server of that file";
        EXPECT_EQ(app.StopOnSignal(SIGTERM, 5s), std::optional<int>(0)) << app.StopLines();
        folders.etc.Write(file, product);
    }
    ::close(holder);
}

// Two different Content-Length values leave open where the body ends, the
// classic shape of request smuggling: the request is refused before its body
// is read, the connection closed, and what the longer length hides never
// runs.
TEST_F(ZornManagerProcess, TwoDifferentContentLengthsAreRefused) {
    auto& app = Start();
    const auto base = ara::rest::Uri::Builder(app.ServedBase("pnc_zorn")).ToUri();
    const std::string authorization = "Authorization: " + pnc::test::ClientAuthorization() + "\r\n";
    const std::string hidden = "GET /PlugAndChargeCertificateAdministration/pncStatus HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                               authorization + "\r\n";
    const std::string outer = R"({"name":"3"})";
    zorn::test::RawHttpClient client(base.GetPort());
    ASSERT_TRUE(client.Connected());
    client.Send("POST /PlugAndChargeCertificateAdministration/pncContracts HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                authorization + "Content-Type: application/json\r\nContent-Length: " + std::to_string(outer.size()) +
                "\r\nContent-Length: " + std::to_string(outer.size() + hidden.size()) + "\r\n\r\n" + outer + hidden);
    bool closed = false;
    const std::string answer = client.ReadUntilClosed(closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(zorn::test::RawHttpClient::Status(answer), 400) << answer;
    EXPECT_EQ(pnc::test::CountOccurrences(answer, "HTTP/1.1 "), 1u) << answer;
}

// 200 connections without the secret that send their heads a byte at a time
// on the one port take no answer from a client with the secret on either
// port, and neither port stops taking connections: each probe is served at
// its first try, however loaded the machine.
TEST_F(ZornManagerProcess, SlowClientsWithoutTheSecretLeaveBothPortsServing) {
    auto& app = Start();
    const int admin = ara::rest::Uri::Builder(app.ServedBase("pnc_zorn")).ToUri().GetPort();
    const int store = ara::rest::Uri::Builder(app.ServedBase("cdn")).ToUri().GetPort();
    const std::string authorised = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                                   pnc::test::ClientAuthorization() + "\r\nConnection: close\r\n\r\n";
    constexpr int kSlow = 200;
    constexpr auto kTick = 1s;
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        std::vector<std::unique_ptr<zorn::test::RawHttpClient>> clients(kSlow);
        while (!stop) {
            for (auto& client : clients) {
                if (!client || !client->Send("X")) {
                    client = std::make_unique<zorn::test::RawHttpClient>(admin);
                    client->Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
                }
                std::this_thread::sleep_for(kTick / kSlow);
            }
        }
    });
    std::this_thread::sleep_for(2 * kTick);
    for (int probe = 0; probe < 20; ++probe) {
        for (const int port : {admin, store}) {
            zorn::test::RawHttpClient client(port);
            if (!client.Connected()) {
                ADD_FAILURE() << (port == admin ? "admin" : "store") << " port refused probe " << probe;
                continue;
            }
            client.Send(authorised);
            bool closed = false;
            const std::string answer = client.ReadUntilClosed(closed);
            EXPECT_EQ(zorn::test::RawHttpClient::Status(answer), 200)
                << (port == admin ? "admin" : "store") << " port, probe " << probe << ": " << answer;
        }
        std::this_thread::sleep_for(200ms);
    }
    stop = true;
    flood.join();
}

// A configuration may raise the caps of a head far beyond their defaults
// (maxHeaderBytes up to 16 MiB) or lower them (down to 16384): a head with a
// field longer than Beast's fields hold (65,533 bytes) from a client without
// the secret, a chunked upload with such a trailer, and heads without end
// from several connections at once are refused at once, and the process
// serves on and stops cleanly.
TEST_F(ZornManagerProcess, HeadsBeyondTheCapsOfAnyConfigurationLeaveTheProcessServing) {
    folders.etc.Change("pnc_zorn_conf.json", [](nlohmann::json& settings) {
        settings.update({{"maxHeaderBytes", 131072}, {"maxLineBytes", 65536}});
    });
    folders.etc.Change("cdn_conf.json", [](nlohmann::json& settings) { settings["maxHeaderBytes"] = 16384; });
    auto& app = Start();
    const int admin = ara::rest::Uri::Builder(app.ServedBase("pnc_zorn")).ToUri().GetPort();
    const int store = ara::rest::Uri::Builder(app.ServedBase("cdn")).ToUri().GetPort();
    const std::string longField(70000, 'v');
    const std::string authorization = "Authorization: " + pnc::test::ClientAuthorization() + "\r\n";
    struct Case {
        const char* name;
        int port;
        std::string request;
    };
    const Case cases[] = {
        {"a field of 70,000 bytes without the secret", admin,
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + longField + "\r\n\r\n"},
        {"a trailer of 70,000 bytes with the secret", admin,
         "POST /PlugAndChargeCertificateAdministration/pncContracts HTTP/1.1\r\nHost: 127.0.0.1\r\n" + authorization +
             "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Long: " +
             longField + "\r\n\r\n"},
        {"a field of 70,000 bytes with the secret", store,
         "GET /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\n" + authorization + "X-Long: " + longField +
             "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zorn::test::RawHttpClient client(c.port);
        client.Send(c.request);
        bool closed = false;
        const int status = zorn::test::RawHttpClient::Status(client.ReadUntilClosed(closed));
        EXPECT_TRUE(status == 400 || status == 431) << status;
        EXPECT_TRUE(closed);
    }
    {
        SCOPED_TRACE("heads without end on four connections");
        std::vector<std::thread> clients;
        for (int connection = 0; connection < 4; ++connection) {
            clients.emplace_back([store] {
                const auto start = std::chrono::steady_clock::now();
                zorn::test::RawHttpClient client(store);
                client.Send("GET /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\n");
                const std::string line = "X-Filler: " + std::string(100, 'v') + "\r\n";
                for (std::size_t sent = 0; sent < 256 * 1024 * 1024 && client.Send(line); sent += line.size()) {
                }
                bool closed = false;
                const int status = zorn::test::RawHttpClient::Status(client.ReadUntilClosed(closed));
                EXPECT_TRUE(status == 400 || status == 431) << status;
                EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "the head's deadline";
            });
        }
        for (auto& client : clients) {
            client.join();
        }
    }
    for (const std::string& base : {app.ServedBase("pnc_zorn"), app.ServedBase("cdn")}) {
        EXPECT_EQ(pnc::test::JsonRequest("GET", base + "/").status, 200) << base;
    }
    EXPECT_EQ(app.StopOnSignal(SIGTERM, 5s), std::optional<int>(0)) << app.StopLines();
}

// What the parser leaves to the server, on the real servers: an upload whose
// Transfer-Encoding is not chunked alone stores nothing and runs nothing of
// its body as a further request; a secret folded onto a second line is
// refused; a client that sends its whole upload before it reads reads the
// 413 of an upload over the cap; and HEADs of an event stream hold none of
// its places.
TEST_F(ZornManagerProcess, WhatTheParserLeavesToTheServerIsDoneOnTheRealServers) {
    folders.etc.Change("cdn_conf.json", [](nlohmann::json& settings) { settings["maxBodyBytes"] = 65536; });
    auto& app = Start();
    const std::string zorn = app.ServedBase("pnc_zorn");
    const std::string cdn = app.ServedBase("cdn");
    const int admin = ara::rest::Uri::Builder(zorn).ToUri().GetPort();
    const int store = ara::rest::Uri::Builder(cdn).ToUri().GetPort();
    const std::string authorization = pnc::test::ClientAuthorization();
    const std::string secretField = "Authorization: " + authorization + "\r\n";
    const std::string hidden = "GET /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\n" + secretField + "\r\n";
    const std::string chunks = "7\r\npayload\r\n0\r\n\r\n";
    const std::string length = "Content-Length: " + std::to_string(chunks.size()) + "\r\n";
    auto cases = zorn::test::RefusedTransferCodings(length);
    cases.push_back({"the secret folded onto a second line",
                     "Authorization: Bearer\r\n\t" + authorization.substr(authorization.find(' ') + 1) + "\r\n" +
                         length,
                     400});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zorn::test::RawHttpClient client(store);
        const bool folded = c.fields.rfind("Authorization:", 0) == 0;
        client.Send("POST /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (folded ? "" : secretField) +
                    "Content-Type: application/x-pnc\r\n" + c.fields + "\r\n" + chunks + hidden);
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(closed);
        EXPECT_EQ(zorn::test::RawHttpClient::Status(answer), c.status);
        EXPECT_EQ(pnc::test::CountOccurrences(answer, "HTTP/1.1 "), 1u) << "the body ran as a request: " << answer;
    }
    const auto listed = pnc::test::JsonRequest("GET", cdn + "/cdn/certificates");
    ASSERT_EQ(listed.status, 200);
    EXPECT_TRUE(listed.body["elements"].empty()) << listed.body.dump();

    {
        SCOPED_TRACE("an upload over the cap, sent whole before the answer is read");
        // Socket buffers too small to hold the upload.
        zorn::test::RawHttpClient client(store, 16 * 1024);
        const std::string upload(768 * 1024, 'u');
        EXPECT_TRUE(client.Send("POST /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\n" + secretField +
                                "Content-Type: application/x-pnc\r\nContent-Length: " + std::to_string(upload.size()) +
                                "\r\n\r\n" + upload))
            << "the server reset the connection under the client's writes";
        bool closed = false;
        EXPECT_EQ(zorn::test::RawHttpClient::Status(client.ReadUntilClosed(closed)), 413);
    }
    {
        SCOPED_TRACE("HEADs of an event stream");
        std::vector<std::unique_ptr<zorn::test::RawHttpClient>> heads;
        for (int head = 0; head < 12; ++head) {
            heads.push_back(std::make_unique<zorn::test::RawHttpClient>(admin));
            heads.back()->Send("HEAD /FactoryReset/resets HTTP/1.1\r\nHost: 127.0.0.1\r\n" + secretField +
                               "Accept: text/event-stream\r\n\r\n");
        }
        for (auto& head : heads) {
            bool closed = false;
            const std::string answer = head->ReadUntilClosed(closed, 5s);
            EXPECT_EQ(zorn::test::RawHttpClient::Status(answer), 200);
            EXPECT_EQ(answer.find("\r\n\r\n") + 4, answer.size()) << "a body: " << answer;
        }
        // More HEADs than the server has places for streams: each place is
        // still free.
        zorn::test::RawHttpClient stream(admin);
        stream.Send("GET /FactoryReset/resets HTTP/1.1\r\nHost: 127.0.0.1\r\n" + secretField +
                    "Accept: text/event-stream\r\n\r\n");
        EXPECT_EQ(zorn::test::RawHttpClient::Status(stream.ReadAnswer()), 200);
    }
}

// What HTTP/1.1 asks of the answers, on the real store: a HEAD refused while
// its head is read gets the refusal's head alone, a deletion's 204 says
// nothing of a length, a target in absolute form is served, and trailer
// lines within the caps are taken when they come in pieces as when they come
// in one write.
TEST_F(ZornManagerProcess, TheAnswersHttpAsksForComeFromTheRealStore) {
    folders.etc.Change("cdn_conf.json", [](nlohmann::json& settings) { settings["headTimeoutMs"] = 500; });
    auto& app = Start();
    const std::string cdn = app.ServedBase("cdn");
    const int store = ara::rest::Uri::Builder(cdn).ToUri().GetPort();
    const std::string location =
        pnc::test::CurlRequest("POST", cdn + "/cdn/certificates", {"Content-Type: application/x-pnc"}, "abc")
            .headers["location"];
    ASSERT_EQ(location.rfind(cdn + "/cdn/certificates/", 0), 0u) << location;
    const std::string secretField = "Authorization: " + pnc::test::ClientAuthorization() + "\r\n";
    const std::string head = "HEAD /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\n" + secretField;
    std::string trailers;
    for (int line = 0; line < 3; ++line) {
        trailers += "X-Trailer-" + std::to_string(line) + ": " + std::string(3000, 't') + "\r\n";
    }
    struct Case {
        const char* name;
        std::string request;
        std::size_t piece;  // the request goes in pieces of so many bytes
        int status;
        bool body;  // whether the answer has one
    };
    const std::string upload = "POST /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\n" + secretField +
                               "Content-Type: application/x-pnc\r\nConnection: close\r\n";
    const Case cases[] = {
        {"a HEAD with a field over the line cap", head + "X-Long: " + std::string(9000, 'v') + "\r\n\r\n", 0, 400,
         false},
        {"a HEAD with a length beside chunked", head + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n", 0,
         400, false},
        {"a HEAD with a folded field", head + "X-Note: a\r\n b\r\n\r\n", 0, 400, false},
        {"a HEAD with a coding the store does not apply", head + "Transfer-Encoding: gzip, chunked\r\n\r\n", 0,
         501, false},
        {"a HEAD past its deadline", head + "X-Slow: ", 0, 408, false},
        {"a deletion", "DELETE " + location.substr(cdn.size()) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + secretField +
                           "Connection: close\r\n\r\n",
         0, 204, false},
        {"a target in absolute form",
         "GET " + cdn + "/cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\n" + secretField +
             "Connection: close\r\n\r\n",
         0, 200, true},
        {"three trailer lines of 3,000 bytes in one write",
         upload + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n" + trailers + "\r\n", 0, 201, true},
        {"three trailer lines of 3,000 bytes in pieces of 1,000",
         upload + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n" + trailers + "\r\n", 1000, 201, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zorn::test::RawHttpClient client(store);
        if (c.piece == 0) {
            client.Send(c.request);
        } else {
            client.SendInPieces(c.request, c.piece);
        }
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(zorn::test::RawHttpClient::Status(answer), c.status) << answer;
        EXPECT_EQ(zorn::test::RawHttpClient::AfterHead(answer).empty(), !c.body) << answer;
        if (c.status == 204) {
            EXPECT_EQ(zorn::test::RawHttpClient::Field(answer, "Content-Length"), std::nullopt) << answer;
        }
    }
    EXPECT_EQ(app.StopOnSignal(SIGTERM, 5s), std::optional<int>(0)) << app.StopLines();
}

}  // namespace
