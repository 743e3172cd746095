/*
 * Configuration files are written into a scratch folder, and servers and clients are started from
 * them to see which settings are accepted and how bad ones are refused. Every test creates the
 * folder first, since the files are looked up there. A refusal is a std::runtime_error, raised by
 * the server's Start, by the client's Initialize or by the constructor of the REST client. Where
 * the wording matters, the whole message is compared, including the path of the file. Accepted
 * settings are checked through the running server's address, its answers or the client's
 * registries.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/zorn/client/Client.h"
#include "platform/zorn/client/rest/Client.h"
#include "platform/zorn/server/Server.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/platform/zorn/support/RawHttpClient.h"

namespace {

using pnc::test::ScratchEtcDir;

TEST(Configuration, ServerReadsItsFileFromTheEtcFolder) {
    ScratchEtcDir etc;
    etc.Write("plain_conf.json", R"({"address": "127.0.0.1", "port": 0})");
    // The path given here names another folder, while the file stands in the scratch folder under
    // the same file name. The start must work all the same.
    zorn::Server server("plain", "/somewhere/else/plain_conf.json");
    // The absolute URI is empty while the server is not running: before the start, and again after
    // the stop.
    EXPECT_TRUE(server.GetAbsoluteUri().IsEmpty());
    server.Start();
    EXPECT_EQ(server.GetAbsoluteUri().GetHost(), "127.0.0.1");
    // The file asks for port 0, so the URI must report the port the system really assigned, not
    // the configured 0.
    EXPECT_GT(server.GetAbsoluteUri().GetPort(), 0);
    // A second Start on a running server and a second Stop on a stopped one must both pass without
    // an exception.
    server.Start();
    server.Stop();
    EXPECT_TRUE(server.GetAbsoluteUri().IsEmpty());
    server.Stop();

    // A missing file is no error for a server: it starts with defaults and listens on the loopback
    // address. A client treats the same case as a failure.
    zorn::Server withoutFile("plain", "missing_conf.json");
    withoutFile.Start();
    EXPECT_EQ(withoutFile.GetAbsoluteUri().GetHost(), "127.0.0.1");
}

TEST(Configuration, BadServerConfigurationsStopTheStart) {
    ScratchEtcDir etc;
    // Each text has one fault: no JSON, no object at the top, a value of the wrong type, an
    // unusable address or a number outside its limits. The text is appended to a failed
    // expectation to show which one got through.
    for (const char* text :
         {"not json", "[]", R"({"port": "8080"})", R"({"port": 70000})", R"({"address": ""})", R"({"maxBodyBytes": 0})",
          R"({"threads": 1})", R"({"readTimeoutMs": -5})", R"({"maxJsonBytes": 1})",
          R"({"maxJsonMembers": -1})", R"({"address": "256.1.1.1"})", R"({"headTimeoutMs": 0})",
          R"({"maxLineBytes": 10})"}) {
        etc.Write("bad_conf.json", text);
        // Construction stands outside the expectation, so the configuration error must come from
        // Start and not from the constructor.
        zorn::Server server("bad", "bad_conf.json");
        EXPECT_THROW(server.Start(), std::runtime_error) << text;
        // A failed start must leave the server as it was before, with no address to report.
        EXPECT_TRUE(server.GetAbsoluteUri().IsEmpty()) << text;
    }
}

// A value out of its range stops the start naming the values it may take:
// one over the most or below the least, among them the least values of the
// head caps that were taken before they had to let common clients through.
TEST(Configuration, AValueOutOfItsRangeStopsTheStartNamingTheRange) {
    ScratchEtcDir etc;
    // The wording depends on the side that is missed. A value above the most, such as 65536 for a
    // port, "is out of range"; one below the least, such as 1 for threads, is only told the range.
    const std::pair<const char*, const char*> cases[] = {
        {R"("maxHeaderBytes": 16777217)", R"("maxHeaderBytes" is out of range: must lie in 16384..16777216)"},
        {R"("maxHeaderBytes": 1024)", R"("maxHeaderBytes" must lie in 16384..16777216)"},
        {R"("maxLineBytes": 16777217)", R"("maxLineBytes" is out of range: must lie in 8000..16777216)"},
        {R"("maxLineBytes": 256)", R"("maxLineBytes" must lie in 8000..16777216)"},
        {R"("maxHeaderLines": 10001)", R"("maxHeaderLines" is out of range: must lie in 32..10000)"},
        {R"("maxHeaderLines": 1)", R"("maxHeaderLines" must lie in 32..10000)"},
        {R"("maxBodyBytes": 1073741825)", R"("maxBodyBytes" is out of range: must lie in 1..1073741824)"},
        {R"("port": 65536)", R"("port" is out of range: must lie in 0..65535)"},
        {R"("threads": 1)", R"("threads" must lie in 2..256)"},
    };
    for (const auto& [setting, reason] : cases) {
        SCOPED_TRACE(setting);
        // Each setting is wrapped into an object of its own, for example {"threads": 1}, so no
        // other setting can cause the refusal.
        etc.Write("bad_conf.json", std::string("{") + setting + "}");
        try {
            zorn::Server server("bad", "bad_conf.json");
            server.Start();
            // Reached only if the start succeeded. Without this line a wrongly accepted value
            // would pass unnoticed, because the comparison sits in the handler.
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "configuration " + etc.Path() + "/bad_conf.json: " + reason);
        }
    }
}

// A configuration that is no regular file (a FIFO would hold the start in
// open) or far larger than any configuration stops the start, naming the
// file and the setting of its folder.
TEST(Configuration, AConfigurationThatIsNoRegularFileStopsTheStartNamingIt) {
    ScratchEtcDir etc;
    const std::string fifo = etc.Path() + "/fifo_conf.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The padding alone is 1048576 bytes, exactly the limit, and the text around it takes the file
    // past it. The content is valid JSON with a usable port, so only the size can be the reason
    // for the refusal.
    etc.Write("large_conf.json", R"({"port": 0, "pad": ")" + std::string(1024 * 1024, 'x') + R"("})");
    const std::pair<const char*, std::string> cases[] = {
        {"fifo_conf.json", "configuration " + fifo + " is no regular file (PNC_ETC_DIR names the folder that holds it)"},
        {"large_conf.json", "configuration " + etc.Path() +
                                "/large_conf.json is larger than 1048576 bytes (PNC_ETC_DIR names the folder that "
                                "holds it)"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        try {
            zorn::Server server("odd", name);
            server.Start();
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), reason);
        }
    }
}

// The largest head caps a configuration accepts hold as they are: a field
// far longer than Beast's own fields hold (65,533 bytes), within them, is
// served, and one beyond them refused. The head's times are the largest too,
// so that only the caps decide, however long a loaded machine takes to pass
// 16 MiB through the parser.
TEST(Configuration, TheLargestHeadCapsHoldAsTheyAre) {
    ScratchEtcDir etc;
    etc.Write("garage_conf.json", R"({"port": 0, "maxHeaderBytes": 16777216, "maxLineBytes": 16777216, )"
                                  R"("headTimeoutMs": 3600000, "requestTimeoutMs": 3600000})");
    zorn::test::GarageServer garage;
    garage.Start();
    // The first length fits well within both caps. The second equals them, so the field's name and
    // the rest of the head push the request over.
    for (const std::size_t length : {std::size_t{1000000}, std::size_t{16777216}}) {
        SCOPED_TRACE(length);
        zorn::test::RawHttpClient client(garage.Port());
        // The client asks for the connection to be closed, so that reading until the close ends
        // after one answer.
        client.Send("GET /garage/doors HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + std::string(length, 'v') +
                    "\r\nConnection: close\r\n\r\n");
        bool closed = false;
        const int status = zorn::test::RawHttpClient::Status(client.ReadUntilClosed(closed, std::chrono::minutes(2)));
        // Beyond both caps, whichever the bytes pass first answers.
        EXPECT_TRUE(length < 16777216 ? status == 200 : status == 400 || status == 431) << status;
    }
}

TEST(Configuration, PortInUseStopsTheStart) {
    ScratchEtcDir etc;
    // The first server takes a free port and stays running to the end of the test, so that port is
    // certain to be occupied when the second one tries it.
    etc.Write("first_conf.json", R"({"port": 0})");
    zorn::Server first("first", "first_conf.json");
    first.Start();
    etc.Write("second_conf.json", R"({"port": )" + std::to_string(first.GetAbsoluteUri().GetPort()) + "}");
    zorn::Server second("second", "second_conf.json");
    try {
        second.Start();
        ADD_FAILURE() << "a port in use was bound";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot bind 127.0.0.1:" + std::to_string(first.GetAbsoluteUri().GetPort()) +
                      ": Address already in use; change \"port\" in " + etc.Path() + "/second_conf.json");
    }
}

TEST(Configuration, ClientConfigurationsAreChecked) {
    ScratchEtcDir etc;
    auto missing = std::make_shared<zorn::Client>("c", "missing_client.json");
    // Unlike the server, a client has no defaults to fall back on when its file is missing.
    EXPECT_THROW(missing->Initialize(), std::runtime_error);
    // The first four texts spoil the registries: not a list, an entry that is no string, one that
    // is no URI, and one with another scheme. The others keep an empty list and spoil one limit
    // each.
    for (const char* text :
         {R"({"registries": "http://127.0.0.1:1"})", R"({"registries": [1]})", R"({"registries": ["not a uri"]})",
          R"({"registries": ["ftp://127.0.0.1:1"]})", R"({"registries": [], "streamTimeoutMs": 0})",
          R"({"registries": [], "maxAnswerBytes": 0})", R"({"registries": [], "maxHeaderBytes": "65536"})",
          R"({"registries": [], "answerTimeoutMs": -1})", R"({"registries": [], "maxFollowedElements": 0})",
          R"({"registries": [], "maxFollowedServices": 0})", R"({"registries": [], "maxFollowedServices": 4097})"}) {
        etc.Write("client.json", text);
        auto client = std::make_shared<zorn::Client>("c", "client.json");
        EXPECT_THROW(client->Initialize(), std::runtime_error) << text;
    }
    // The first registry is listed twice and counts once, so three entries give a size of 2. The
    // last entry shows that a bracketed IPv6 address is accepted.
    etc.Write("client.json", R"({"registries": ["http://127.0.0.1:1", "http://127.0.0.1:1", "http://[::1]:2"]})");
    auto client = std::make_shared<zorn::Client>("c", "client.json");
    client->Initialize();
    EXPECT_EQ(client->GetSize(), 2u);
    // The REST client works with a single endpoint and takes the first registry in the list.
    EXPECT_EQ(ara::rest::Client("c", "client.json").GetEndpoint().ToString(), "http://127.0.0.1:1");
    etc.Write("empty.json", R"({"registries": []})");
    // With an empty list there is no endpoint to take, and the constructor itself must throw.
    EXPECT_THROW(ara::rest::Client("c", "empty.json"), std::runtime_error);
}

}  // namespace
