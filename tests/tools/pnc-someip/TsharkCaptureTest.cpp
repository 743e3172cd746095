/*
 * Checks the tool's SOME/IP messages with an independent decoder. A serving adapter and a
 * capturing tshark run side by side while one set and one get go over a loopback TCP port. The
 * capture must be proven live before the exchange, and must have shown the messages before it is
 * stopped. Two further tshark runs then read the saved file, one for the header fields and one for
 * packets the dissector finds damaged.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/transport/Endpoint.h"
#include "platform/com/transport/Socket.h"
#include "tests/platform/com/TestDeployment.h"
#include "tests/tools/pnc-someip/Tool_process.h"

namespace {

using pnc::someip_tool_test::Tool_process;
using pnc::test_service::Test_deployment;

// Keeps empty fields between commas but drops an empty last one: "a,,b" gives three fields, "a,b,"
// gives two. A row without its last value therefore fails the size check in the test.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

// A TCP-deployed exchange, captured on the loopback interface and decoded by
// Wireshark's own SOME/IP dissector, shows well-formed headers.
TEST(TsharkCapture, SomeipDissectorReadsTheHeadersOfATcpExchange) {
    if (::access("/usr/bin/tshark", X_OK) != 0) {
        GTEST_SKIP() << "tshark is not installed";
    }
    // The same port goes into the deployment, the capture filter and the decode rule. The rule is
    // needed because tshark can't tell from an arbitrary port number that it carries SOME/IP.
    const std::string port = std::to_string(Test_deployment::FreeTcpPort());
    Test_deployment::Write({Test_deployment::Service("orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter",
                                                     "1", 0x4201, std::string("tcp:127.0.0.1:") + port)});
    const std::string capture = Test_deployment::Root() + "/someip.pcapng";
    Tool_process adapter({"serve", "PlugAndChargeTrelAdapter"});
    ASSERT_TRUE(adapter.WaitForLine("offered PlugAndChargeTrelAdapter 1"));
    // -P prints a line per packet as the capture sees it: the capture stands once a probe connection
    // shows up, and has everything once the four messages of the exchange have shown up.
    const std::string decodeAs = std::string("tcp.port==") + port + ",someip";
    // -l flushes the output after each packet, so ReadLine sees a packet soon after its capture
    // and not when a buffer fills.
    Tool_process tshark("/usr/bin/tshark",
                        {"-l", "-P", "-d", decodeAs, "-i", "lo", "-f", std::string("tcp port ") + port, "-w", capture},
                        true);
    const auto endpoint = rin::com::someip::Endpoint::Parse(std::string("tcp:127.0.0.1:") + port, "");
    bool capturing = false;
    // With tshark silent, 200 attempts of 100 ms add up to about 20 seconds before the test is
    // skipped.
    for (int attempt = 0; attempt < 200 && !capturing; ++attempt) {
        rin::com::someip::Socket::Connect(endpoint);
        // Reads on after a hit until 100 ms pass without a line, which clears the probe's packets
        // from the output before messages are counted.
        while (const auto line = tshark.ReadLine(std::chrono::milliseconds(100))) {
            capturing = capturing || line->find(port) != std::string::npos;
        }
    }
    if (!capturing) {
        GTEST_SKIP() << "tshark cannot capture on the loopback interface here";
    }

    std::vector<std::string> lines;
    ASSERT_EQ(Tool_process::Run({"set", "PlugAndChargeTrelAdapter", "signChallenges", "id=0c,data=0102,errorCode=0"}, lines), 0);
    ASSERT_EQ(Tool_process::Run({"get", "PlugAndChargeTrelAdapter", "signChallenges"}, lines), 0);
    int messages = 0;
    while (messages < 4) {
        const auto line = tshark.ReadLine();
        ASSERT_TRUE(line.has_value()) << "the capture missed messages";
        // Lines without SOME/IP, such as TCP handshakes and acknowledgements, add nothing to the
        // count.
        messages += line->find("SOME/IP") != std::string::npos ? 1 : 0;
    }
    adapter.WriteLine("quit");
    EXPECT_EQ(adapter.Wait(), 0);
    // SIGINT lets tshark finish the capture file and exit with 0. SIGKILL could leave the file
    // incomplete for the runs below.
    tshark.Kill(SIGINT);
    ASSERT_EQ(tshark.Wait(), 0);

    lines.clear();
    // occurrence=f prints just the first value of a field. Several values would be joined by
    // commas, the separator Split relies on.
    ASSERT_EQ(Tool_process::Run("/usr/bin/tshark",
                                {"-r", capture, "-d", decodeAs, "-Y", "someip", "-T", "fields", "-E", "separator=,",
                                 "-E", "occurrence=f", "-e", "someip.serviceid", "-e", "someip.methodid", "-e",
                                 "someip.protoversion", "-e", "someip.interfaceversion", "-e", "someip.messagetype",
                                 "-e", "someip.returncode", "-e", "someip.length"},
                                lines),
              0);
    // set request and answer, get request and answer: method 4, then 3 of service 0x4201.
    std::vector<std::string> expected{"0x4201,0x0004,0x01,0x01,0x00,0x00", "0x4201,0x0004,0x01,0x01,0x80,0x00",
                                      "0x4201,0x0003,0x01,0x01,0x00,0x00", "0x4201,0x0003,0x01,0x01,0x80,0x00"};
    std::vector<std::string> seen;
    for (const auto& line : lines) {
        const auto fields = Split(line);
        ASSERT_EQ(fields.size(), 7u) << line;
        // The seventh field, the length, must be present but is left out of the comparison, which
        // covers the six header values in `expected`.
        seen.push_back(fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3] + "," + fields[4] + "," + fields[5]);
    }
    EXPECT_EQ(seen, expected);

    lines.clear();
    ASSERT_EQ(Tool_process::Run("/usr/bin/tshark",
                                {"-r", capture, "-d", decodeAs, "-Y",
                                 "someip.message_truncated || someip.incomplete_headers || _ws.malformed"},
                                lines),
              0);
    // The message is evaluated only when the check fails, so front() isn't called on an empty
    // vector.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

}  // namespace
