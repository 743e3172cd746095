/*
 * Checks the SOME/IP transport from the bytes of a message up to a listening socket. Messages are
 * encoded, decoded and cut out of a stream; endpoint texts and deployment JSON are parsed, with
 * many refused inputs beside the accepted ones. The deployment tests end with the file the process
 * itself uses and with a file that cannot be loaded. The last test works on real files in the
 * runtime directory, so there the lifetime of each listener decides the outcome.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/transport/Deployment.h"
#include "platform/com/transport/Endpoint.h"
#include "platform/com/transport/Message.h"
#include "platform/com/transport/Message_framer.h"
#include "platform/com/transport/Socket.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/platform/com/Bytes.h"
#include "tests/platform/com/TestDeployment.h"

namespace {

using pnc::test_service::Hex;
using pnc::test_service::Test_deployment;
using pnc::test_service::ToHex;
using namespace rin::com::someip;

// Pins the byte order and the meaning of the length field, which counts the 8 header bytes that
// follow it plus the payload: 8 + 2 gives 0x0A. The fields are big-endian, so service 0x1234 is
// sent as 12 34.
TEST(SomeipMessage, HeaderLayout) {
    Message message;
    message.serviceId = 0x1234;
    message.methodId = 0x8001;
    message.clientId = 0x0007;
    message.sessionId = 0x0102;
    message.interfaceVersion = 3;
    message.type = Message_type::NOTIFICATION;
    message.returnCode = Return_code::E_OK;
    message.payload = {0xAA, 0xBB};
    const auto bytes = message.Encode();
    EXPECT_EQ(ToHex(bytes), ToHex(Hex("12 34 80 01 | 00 00 00 0A | 00 07 01 02 | 01 03 02 00 | AA BB")));

    // Decoding sees the header alone and hands back the payload size separately, the length less
    // those 8 bytes: 10 - 8 = 2.
    std::int64_t payloadSize = 0;
    const Message decoded = Message::DecodeHeader(bytes.data(), payloadSize);
    EXPECT_EQ(payloadSize, 2);
    EXPECT_EQ(decoded.serviceId, 0x1234);
    EXPECT_EQ(decoded.methodId, 0x8001);
    EXPECT_EQ(decoded.clientId, 7);
    EXPECT_EQ(decoded.sessionId, 0x0102);
    EXPECT_EQ(decoded.interfaceVersion, 3);
    EXPECT_EQ(decoded.type, Message_type::NOTIFICATION);

    // A reply keeps the service, method, client, session and interface version, so the caller can
    // match it to its request. Only the last two bytes take the new type and return code, and
    // without a payload the length falls to 8.
    const Message reply = decoded.Reply(Message_type::ERROR, Return_code::E_MALFORMED_MESSAGE);
    EXPECT_EQ(ToHex(reply.Encode()), ToHex(Hex("12 34 80 01 | 00 00 00 08 | 00 07 01 02 | 01 03 81 09")));
}

// TCP and stream sockets keep no message borders, so a read may end inside a header, inside a
// payload or between two messages. The framer has to hold the incomplete part until the next Feed.
TEST(SomeipMessage, FramerCutsAStreamAtAnyPoint) {
    Message first;
    first.payload = {1, 2, 3};
    Message second;
    second.sessionId = 2;
    std::vector<std::uint8_t> stream = first.Encode();
    const auto secondBytes = second.Encode();
    stream.insert(stream.end(), secondBytes.begin(), secondBytes.end());

    // The stream is 19 + 16 = 35 bytes long, a 16-byte header with 3 payload bytes and then a bare
    // header. Cuts 0 and 35 are included on purpose: one of the two Feed calls then gets no bytes,
    // which must not count as an error.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        Message_framer framer(64);
        std::vector<Message> messages;
        std::string error;
        // Both calls share one vector, so Feed must append: messages finished by the first call
        // have to be there still after the second.
        ASSERT_TRUE(framer.Feed(stream.data(), cut, messages, error));
        ASSERT_TRUE(framer.Feed(stream.data() + cut, stream.size() - cut, messages, error));
        ASSERT_EQ(messages.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(messages[0].payload, first.payload);
        EXPECT_EQ(messages[1].sessionId, 2);
    }
}

// Each input is a bare 16-byte header, so the refusal must come from the length field alone,
// before any payload is awaited or stored.
TEST(SomeipMessage, FramerRefusesLengthsItCannotTrust) {
    struct Case {
        const char* header;
        const char* error;
    };
    // With a cap of 64 payload bytes, length 7 is one short of the header's own 8, and 0x49 is 73,
    // which means 73 - 8 = 65 payload bytes, one too many. FF FF FF FF is the largest value the
    // field can hold and must not wrap round to a small size.
    for (const Case& item : {Case{"00 01 00 01 | 00 00 00 07 | 00 00 00 01 | 01 01 00 00", "below the 8 header bytes"},
                             Case{"00 01 00 01 | 00 00 00 49 | 00 00 00 01 | 01 01 00 00", "exceeds the cap of 64"},
                             Case{"00 01 00 01 | FF FF FF FF | 00 00 00 01 | 01 01 00 00", "exceeds the cap"}}) {
        Message_framer framer(64);
        std::vector<Message> messages;
        std::string error;
        const auto bytes = Hex(item.header);
        EXPECT_FALSE(framer.Feed(bytes.data(), bytes.size(), messages, error));
        EXPECT_NE(error.find(item.error), std::string::npos) << error;
    }
}

// A unix endpoint is a plain file name joined to the runtime directory, so separators and ".." are
// refused because they could lead out of it. A tcp endpoint must name the loopback address and a
// port from 1 to 65535, hence the rows with 0 and 65536 just outside the range.
TEST(SomeipEndpoint, OnlyRuntimeFilesAndLoopback) {
    const Endpoint unixEndpoint = Endpoint::Parse("unix:service.sock", "/run/pnc");
    EXPECT_EQ(unixEndpoint.GetKind(), Endpoint::Kind::unix_socket);
    EXPECT_EQ(unixEndpoint.Path(), "/run/pnc/service.sock");
    const Endpoint tcp = Endpoint::Parse("tcp:127.0.0.1:30509", "/run/pnc");
    EXPECT_EQ(tcp.GetKind(), Endpoint::Kind::tcp);
    EXPECT_EQ(tcp.Port(), 30509);

    for (const char* refused : {"unix:", "unix:../etc/passwd", "unix:a/b", "unix:..", "tcp:0.0.0.0:30509",
                                "tcp:192.168.1.2:30509", "tcp:127.0.0.1:0", "tcp:127.0.0.1:65536",
                                "tcp:127.0.0.1:x", "udp:127.0.0.1:1", "service.sock"}) {
        EXPECT_THROW(Endpoint::Parse(refused, "/run/pnc"), std::invalid_argument) << refused;
    }
    // The address structure of a unix socket has a short fixed path field, 108 bytes on Linux. The
    // directory, a slash and 120 characters make 129, so the text is refused at parsing rather
    // than at bind.
    EXPECT_THROW(Endpoint::Parse("unix:" + std::string(120, 'x'), "/run/pnc"), std::invalid_argument);
}

// The first entry gives only the required keys and so shows the defaults; the second overrides
// them. The settings at the top level apply to the entries below them: 4096, 50 and 750 reappear
// in the first entry.
TEST(SomeipDeployment, ParsesEntriesWithDefaults) {
    const Deployment deployment = Deployment::Parse(
        R"({"max_message_size": 4096, "discovery_interval_ms": 50, "first_message_timeout_ms": 750, "services": [
             {"service": "a::A", "instance": "1", "service_id": 4097, "endpoint": "unix:a.sock"},
             {"service": "a::A", "instance": "2", "service_id": 4097, "endpoint": "tcp:127.0.0.1:30501",
              "interface_version": 2, "timeout_ms": 250, "socket_mode": "0660"}]})",
        "/run/pnc", "test");
    ASSERT_EQ(deployment.Services().size(), 2u);
    const Service_deployment* first = deployment.Find("a::A", "1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->serviceId, 4097);
    EXPECT_EQ(first->endpoint.Path(), "/run/pnc/a.sock");
    EXPECT_EQ(first->interfaceVersion, 1);
    EXPECT_EQ(first->timeout.count(), 3000);
    // The mode is an octal literal here and an octal text in the JSON, so "0660" must become 0660
    // and not decimal 660.
    EXPECT_EQ(first->socketMode, 0600u);
    EXPECT_EQ(first->maxPayloadSize, 4096u);
    EXPECT_EQ(first->retryInterval.count(), 50);
    EXPECT_EQ(first->limits.firstMessageTimeout.count(), 750);
    EXPECT_EQ(first->limits.readTimeout.count(), 5000);
    const Service_deployment* second = deployment.Find("a::A", "2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->timeout.count(), 250);
    EXPECT_EQ(second->socketMode, 0660u);
    EXPECT_EQ(deployment.FindAll("a::A").size(), 2u);
    // An instance that is not deployed gives null, not an exception, so callers have to check the
    // pointer.
    EXPECT_EQ(deployment.Find("a::A", "3"), nullptr);
}

// Each row pairs a text with the part of the message that tells its fault. Matching the message
// matters, since another fault in the same text would also throw and hide that the intended check
// is gone.
TEST(SomeipDeployment, RefusesWhatItCannotUse) {
    struct Case {
        std::string text;
        const char* error;
    };
    // A valid entry without its braces. Used twice in one list it is wrong only by repetition, so
    // the "deployed twice" row cannot fail for another reason.
    const std::string entry = R"("service": "a::A", "instance": "1", "service_id": 1, "endpoint": "unix:a.sock")";
    const std::vector<Case> cases{
        {"[", "is not valid JSON"},
        {R"({"services": {}})", "\"services\" must be a list"},
        {R"({"service": []})", "unknown key \"service\""},
        {R"({"services": [{"service": "a::A", "instance": "1", "endpoint": "unix:a.sock"}]})", "\"service_id\" is missing"},
        {R"({"services": [{"service": "a::A", "instance": "1", "service_id": 65535, "endpoint": "unix:a.sock"}]})",
         "\"service_id\" must be a number from 1 to 65534"},
        {R"({"services": [{"service": "a::A", "instance": "*", "service_id": 1, "endpoint": "unix:a.sock"}]})",
         "cannot be deployed"},
        {R"({"services": [{"service": "a::A", "instance": "1", "service_id": 1, "endpoint": "tcp:10.0.0.1:5"}]})",
         "service entry 0: endpoint"},
        {R"({"services": [{"service": "a::A", "instance": "1", "service_id": 1, "endpoint": "unix:a.sock", "port": 1}]})",
         "unknown key \"port\""},
        {R"({"services": [{"service": "a::A", "instance": "1", "service_id": 1, "endpoint": "unix:a.sock",
              "socket_mode": "600"}]})",
         "\"socket_mode\" must be an octal text"},
        {R"({"services": [{)" + entry + R"(}, {)" + entry + R"(}]})", "deployed twice"},
        {R"({"services": [{"service": "a::A", "instance": "1", "service_id": 1, "endpoint": "unix:a.sock"},
                          {"service": "b::B", "instance": "1", "service_id": 2, "endpoint": "unix:a.sock"}]})",
         "used twice"},
        {R"({"max_message_size": 10, "services": []})", "\"max_message_size\" must be a number"},
        {R"({"first_message_timeout_ms": 0, "services": []})", "\"first_message_timeout_ms\" must be a number"},
        // Probes no more often than a service closes them: endless flapping.
        {R"({"discovery_interval_ms": 5000, "services": []})",
         "\"discovery_interval_ms\" (5000) must be smaller than \"first_message_timeout_ms\" (5000)"},
        {R"({"discovery_interval_ms": 6000, "first_message_timeout_ms": 5000, "services": []})",
         "\"discovery_interval_ms\" (6000) must be smaller than \"first_message_timeout_ms\" (5000)"},
    };
    for (const Case& item : cases) {
        // Only std::invalid_argument is caught: another exception type ends the test as a failure.
        // The message must also name the source passed as the third argument, so an operator knows
        // which file to correct.
        try {
            Deployment::Parse(item.text, "/run/pnc", "test.json");
            ADD_FAILURE() << "accepted " << item.text;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(item.error), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("test.json"), std::string::npos) << error.what();
        }
    }
}

// Parses the deployment the process ships with, so an entry that is removed, duplicated or
// mistyped there shows up here. The counts must be changed together with that file.
TEST(SomeipDeployment, TheProcessDeploymentDeploysEveryServiceInstance) {
    std::ifstream in(PNC_TEST_DATA "/../../etc/someip_deployment.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Deployment deployment = Deployment::Parse(text, "/run/pnc", "someip_deployment.json");
    EXPECT_NE(deployment.Find("orvel::services::plugandchargeauth::PlugAndChargeAuth",
                              "PlugAndChargeAuth_ProvidedSomeipServiceInstance"),
              nullptr);
    for (const char* consumed : {"orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter",
                                 "orvel::services::authentictime::AuthenticTime", "orvel::services::immobilizer::Immobilizer"}) {
        EXPECT_EQ(deployment.FindAll(consumed).size(), 1u) << consumed;
    }
    // Fourteen monitors, one per DTC, and sixteen data identifiers of instance "1".
    EXPECT_EQ(deployment.FindAll("rin::dm::dem::DiagnosticMonitor").size(), 14u);
    EXPECT_NE(deployment.Find("rin::dm::dem::DiagnosticMonitor", "8495360"), nullptr);
    std::size_t dids = 0;
    for (const auto& service : deployment.Services()) {
        // With start position 0, rfind can match only at the beginning, which makes this a prefix
        // test.
        if (service.service.rfind("orvel::services::diag::d_", 0) == 0) {
            ++dids;
            EXPECT_EQ(service.instance, "1");
        }
    }
    EXPECT_EQ(dids, 16u);
}

// A FIFO in place of the deployment would hold the start in open until a
// writer came: it is refused at once, as a missing one is.
TEST(SomeipDeployment, OneThatIsNoRegularFileIsRefusedNamingItsFolderSetting) {
    pnc::test::ScratchEtcDir etc;
    const std::string file = etc.Path() + "/" + Deployment::kFileName;
    // The order matters: the missing case needs the folder still empty, and the FIFO made for the
    // second case stays in place afterwards.
    const std::pair<const char*, std::string> cases[] = {
        {"missing", "cannot be read"},
        {"FIFO", "is no regular file"},
    };
    for (const auto& [name, problem] : cases) {
        SCOPED_TRACE(name);
        if (std::string(name) == "FIFO") {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        }
        try {
            Deployment::Load();
            ADD_FAILURE() << "loaded";
        } catch (const std::invalid_argument& error) {
            // The whole message is compared, with the full path and the name of the setting.
            // Because it names the file under the scratch folder, it also shows that Load looked
            // there.
            EXPECT_EQ(std::string(error.what()), "SOME/IP deployment " + file + " " + problem +
                                                     " (PNC_ETC_DIR names the folder that holds it)");
        }
    }
}

TEST(SomeipSocket, UnixListenerHasItsModeAndLeavesOtherFilesAlone) {
    Test_deployment::Root();
    const std::string runtimeDir = Test_deployment::RuntimeDir();
    const Endpoint endpoint = Endpoint::Parse("unix:socket-mode.sock", runtimeDir);
    {
        // The listener must live to the end of this block, because the connection and the refused
        // second Listen both depend on someone still listening.
        const Socket listener = Socket::Listen(endpoint, 0600);
        struct stat info {};
        ASSERT_EQ(::stat(endpoint.Path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        // The mask drops the file type bits, which st_mode holds beside the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // No accept is needed: the kernel completes the connection and queues it on the listener.
        EXPECT_TRUE(Socket::Connect(endpoint).IsValid());
        // A live listener is never replaced.
        EXPECT_THROW(Socket::Listen(endpoint, 0600), std::runtime_error);
    }
    // The file of a listener that is gone is a leftover and is replaced.
    EXPECT_FALSE(Socket::Connect(endpoint).IsValid());
    // Bind refuses a path that exists, so Listen can succeed here only if it clears away the
    // leftover file first.
    EXPECT_NO_THROW(Socket::Listen(endpoint, 0600));

    // A file that is no socket must survive. The temporary stream closes at the end of its
    // statement, so the text is on the file before Listen is tried, and reading it back shows it
    // was neither replaced nor emptied.
    const Endpoint taken = Endpoint::Parse("unix:plain-file", runtimeDir);
    std::ofstream(taken.Path()) << "keep me";
    EXPECT_THROW(Socket::Listen(taken, 0600), std::runtime_error);
    std::ifstream kept(taken.Path());
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "keep me");
}

}  // namespace
