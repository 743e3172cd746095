/*
 * Drives a running garage server with the curl command line tool, so that an independent client
 * judges its HTTP answers. The fixture writes the configuration, starts the server and keeps its
 * base address for the tests to build their URLs on. One test takes a door from creation to
 * removal, with a curl process for each request; the other follows a door's event stream while
 * changing that door from within the test's own process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/common/ShellCommand.h"
#include "tests/platform/zorn/support/GarageServer.h"
#include "tests/common/ScratchEtcDir.h"

namespace {

using zorn::test::GarageServer;
using pnc::test::ScratchEtcDir;

// Runs a curl command line (bounded by its --max-time) and gives its output.
std::string Curl(const std::string& arguments) {
    // Error messages join the output, so a failed request shows in the text that a test compares
    // or parses. The shell splits the arguments, so JSON bodies and header values need quotes of
    // their own.
    return pnc::test::RunShellCommand("curl --silent --show-error --max-time 10 " + arguments + " 2>&1").output;
}

class CurlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("curl --version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "curl is not installed";
        }
        // Port 0 has the system pick a free port, so the base address is read only after the
        // server has started.
        m_etc.Write("garage_conf.json", R"({"port": 0, "heartbeatMs": 100})");
        m_garage = std::make_unique<GarageServer>();
        m_garage->Start();
        m_base = m_garage->Server().GetAbsoluteUri().ToString();
    }

    ScratchEtcDir m_etc;
    std::unique_ptr<GarageServer> m_garage;
    std::string m_base;
};

TEST_F(CurlTest, CreateReadUpdateDelete) {
    const std::string created = Curl(
        "-i -X POST -H 'Content-Type: application/json' -d '{\"name\":\"front\",\"label\":"
        "\"Front door\"}' " +
        m_base + "/garage/doors");
    ASSERT_EQ(created.rfind("HTTP/1.1 201", 0), 0u) << created;
    const auto location = created.find("Location: " + m_base + "/garage/doors/");
    ASSERT_NE(location, std::string::npos) << created;
    // The URL runs from behind "Location: ", 10 characters long, to the CR that ends the header
    // line.
    const std::string url = created.substr(location + 10, created.find('\r', location) - location - 10);

    const auto read = nlohmann::json::parse(Curl("'" + url + "'"));
    EXPECT_EQ(read["label"], "Front door");
    const auto updated = nlohmann::json::parse(
        Curl("-X POST -H 'Content-Type: application/json' -d '{\"state\":\"open\"}' '" + url + "'"));
    EXPECT_EQ(updated["state"], "open");
    EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' -X DELETE '" + url + "'"), "204");
    EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' '" + url + "'"), "404");
    EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' -X DELETE " + m_base + "/garage/lamps"), "405");
}

TEST_F(CurlTest, FollowsASubscription) {
    const auto door = m_garage->AddDoor("back", "Back door");
    // Without --no-buffer curl could hold the snapshot back, and the loop below changes the door
    // only once it has read it.
    const std::string command = "curl --silent --no-buffer --max-time 10 -H 'Accept: text/event-stream' '" + m_base +
                                door->GetUri().ToString() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> stream(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(stream);
    std::string seen;
    char line[4096];
    bool updated = false;
    // An event spans several lines, and a line longer than the buffer comes in pieces, so the
    // searches run on all text so far. The snapshot stays in it, which is why `updated` is needed
    // to change the door just once.
    while (std::fgets(line, sizeof line, stream.get()) != nullptr) {
        seen += line;
        if (!updated && seen.find("event: snapshot") != std::string::npos) {
            door->SetFieldValue("state", "ajar");
            updated = true;
        }
        if (seen.find("\"state\":\"ajar\"") != std::string::npos) {
            // Removing the element ends its stream, and with it curl.
            m_garage->Doors()->Remove(door->GetUuid());
        }
    }
    EXPECT_NE(seen.find("event: snapshot\ndata: {\"id\":\"" + door->GetUuid().ToString()), std::string::npos) << seen;
    EXPECT_NE(seen.find("event: update\ndata: "), std::string::npos) << seen;
    EXPECT_NE(seen.find("event: delete\ndata: {\"id\":\"" + door->GetUuid().ToString()), std::string::npos) << seen;
}

}  // namespace
