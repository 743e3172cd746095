/*
 * Sends a running test service requests that are cut short, oversized or wrongly addressed, and
 * checks that it answers with the right error code or closes the connection. Payload errors go
 * through a real consumer with CallRaw; header and stream errors need Raw_peer, which writes
 * straight to the socket. The fixture counts Set handler calls in m_sets, and two tests finish
 * with a good request to show that the service still works.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/com/proxy/Service_consumer.h"
#include "platform/com/serialization/Serializer.h"
#include "platform/com/transport/Message.h"
#include "tests/platform/com/Bytes.h"
#include "tests/platform/com/Raw_call.h"
#include "tests/platform/com/Raw_peer.h"
#include "tests/platform/com/TestDeployment.h"
#include "tests/platform/com/TestSkeleton.h"

namespace {

using namespace pnc::test_service;
using rin::com::someip::Call_result;
using rin::com::someip::Message;
using rin::com::someip::Message_type;
using rin::com::someip::Return_code;
using rin::com::someip::Service_consumer;
using Bytes = std::vector<std::uint8_t>;

// The raw headers further down spell this id out as 40 03, so both have to change together.
constexpr std::uint16_t kServiceId = 0x4003;
constexpr std::uint16_t kSetRecords = TestService::records::Set::method_id;

// Versions and type keep the defaults of Message, which the "get" case expects to be accepted. The
// client and session ids are fixed because the replies are compared with them.
Message Request(std::uint16_t methodId, Bytes payload = {}) {
    Message request;
    request.serviceId = kServiceId;
    request.methodId = methodId;
    request.clientId = 0x0042;
    request.sessionId = 0x0001;
    request.payload = std::move(payload);
    return request;
}

class MalformedRequests : public testing::Test {
protected:
    // The deployment comes first because it carries the service id, the socket and the 4096-byte
    // limit the tests rely on. The Set handler is in place before the offer, so no request can
    // find the service without it.
    void SetUp() override {
        Test_deployment::Write({Test_deployment::Service(TestService::service_name, "1", kServiceId, "unix:malformed.sock")},
                               "\"max_message_size\": 4096");
        m_skeleton = std::make_unique<Test_skeleton>("1");
        m_skeleton->Prepare();
        m_skeleton->records.RegisterSetHandler([this](const TestService::records::FieldType& value) {
            ++m_sets;
            return Ready(value);
        });
        m_skeleton->OfferService();
        m_consumer = Service_consumer::Create(HandleOf("1"));
    }

    // Mixes fixed-size members, members with length fields and a nested record, so that cuts land
    // in each of these. The empty second record encodes as a four-byte zero length, which puts the
    // last cuts inside a length field.
    Bytes ValidSetPayload() {
        DT_record record;
        record.count = 1;
        record.id = std::array<std::uint8_t, 16>{0x0C};
        record.data = Bytes{1, 2, 3};
        record.name = "name";
        record.inner = DT_inner{std::uint8_t{1}, Bytes{9}};
        rin::com::someip::serialization::Serializer writer;
        writer.Write(TestService::records::FieldType{record, DT_record{}});
        return writer.TakeBytes();
    }

    std::unique_ptr<Test_skeleton> m_skeleton;
    std::shared_ptr<Service_consumer> m_consumer;
    std::atomic<int> m_sets{0};
};

TEST_F(MalformedRequests, TruncationAtEveryByteIsAnsweredWithoutAHandlerCall) {
    const Bytes valid = ValidSetPayload();
    for (std::size_t size = 0; size < valid.size(); ++size) {
        const Call_result result = CallRaw(*m_consumer, kSetRecords, Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_EQ(result.code, Return_code::E_MALFORMED_MESSAGE) << "prefix of " << size << " bytes";
    }
    EXPECT_EQ(m_sets.load(), 0);
    // The uncut payload raises the count to 1, so the zero above cannot come from a bad payload or
    // an unreachable handler.
    EXPECT_EQ(CallRaw(*m_consumer, kSetRecords, valid).code, Return_code::E_OK);
    EXPECT_EQ(m_sets.load(), 1);
}

TEST_F(MalformedRequests, HugeLengthsAndWrongWireTypesNeverReachTheHandler) {
    // In order: a vector length near 4 GiB with 4 bytes behind it; a member length near 4 GiB with
    // nothing behind it; the byte vector (id 5) sent as a four-byte value; the four-byte count (id
    // 2) sent as two bytes; an id whose lengths add up (22 = 2 tag + 4 length + 16, 26 = 22 + 4)
    // but which brings 1 of its 16 bytes.
    for (const char* payload : {"FF FF FF FF 00 00 00 00", "00 00 00 0A | 00 00 00 06 | 70 05 FF FF FF F0",
                                "00 00 00 0A | 00 00 00 06 | 20 05 00 00 00 01",
                                "00 00 00 0A | 00 00 00 06 | 10 02 00 00 00 01",
                                "00 00 00 1A | 00 00 00 16 | 70 04 00 00 00 10 0C"}) {
        EXPECT_EQ(CallRaw(*m_consumer, kSetRecords, Hex(payload)).code, Return_code::E_MALFORMED_MESSAGE) << payload;
    }
    EXPECT_EQ(m_sets.load(), 0);
    EXPECT_EQ(CallRaw(*m_consumer, 9, {}).code, Return_code::E_UNKNOWN_METHOD);
}

TEST_F(MalformedRequests, HeaderErrorsAreAnsweredAndBrokenStreamsClosed) {
    struct Case {
        const char* name;
        Message request;
        Return_code expected;
    };
    std::vector<Case> cases;
    // Each header case starts from a good request and changes one field, so the expected code can
    // only stem from that field.
    Message wrongService = Request(TestService::records::Get::method_id);
    wrongService.serviceId = kServiceId + 1;
    cases.push_back({"wrong service", wrongService, Return_code::E_UNKNOWN_SERVICE});
    Message wrongProtocol = Request(TestService::records::Get::method_id);
    wrongProtocol.protocolVersion = 2;
    cases.push_back({"wrong protocol", wrongProtocol, Return_code::E_WRONG_PROTOCOL_VERSION});
    Message wrongInterface = Request(TestService::records::Get::method_id);
    wrongInterface.interfaceVersion = 7;
    cases.push_back({"wrong interface", wrongInterface, Return_code::E_WRONG_INTERFACE_VERSION});
    cases.push_back({"subscribe without event", Request(0x7FF0, {0x80}), Return_code::E_MALFORMED_MESSAGE});
    cases.push_back({"subscribe to unknown event", Request(0x7FF0, {0x80, 0x09}), Return_code::E_UNKNOWN_METHOD});
    cases.push_back({"subscribe to a method id", Request(0x7FF0, {0x00, 0x00}), Return_code::E_UNKNOWN_METHOD});
    cases.push_back({"reserved method", Request(0x7FF5, {0x80, 0x00}), Return_code::E_UNKNOWN_METHOD});
    cases.push_back({"get", Request(TestService::status::Get::method_id), Return_code::E_OK});

    // One connection serves the whole table: the final "get" succeeds only if the seven errors
    // before it left the stream usable. Requests go one at a time because Read returns just the
    // first message it receives.
    Raw_peer peer(HandleOf("1").Deployment().endpoint);
    for (const Case& item : cases) {
        ASSERT_TRUE(peer.Write(item.request.Encode())) << item.name;
        const auto reply = peer.Read();
        ASSERT_TRUE(reply.has_value()) << item.name;
        EXPECT_EQ(reply->returnCode, item.expected) << item.name;
        EXPECT_EQ(reply->type, item.expected == Return_code::E_OK ? Message_type::RESPONSE : Message_type::ERROR)
            << item.name;
        EXPECT_EQ(reply->clientId, 0x0042) << item.name;
        EXPECT_EQ(reply->sessionId, 0x0001) << item.name;
    }

    // A length the stream cannot be cut by ends the connection.
    for (const char* header : {"40 03 00 00 | 00 00 00 04 | 00 01 00 01 | 01 01 00 00",
                               "40 03 00 00 | 00 00 10 09 | 00 01 00 01 | 01 01 00 00"}) {
        // The length counts the 8 header bytes after it plus the payload, so 4 is too small, and
        // 0x1009 = 4105 is one more than 4096 + 8. Each header needs its own connection, since the
        // service closes it.
        Raw_peer broken(HandleOf("1").Deployment().endpoint);
        ASSERT_TRUE(broken.Write(Hex(header))) << header;
        // Read also returns nothing on a timeout, but then it records a failure itself, so only a
        // real close passes.
        EXPECT_FALSE(broken.Read().has_value()) << header;
    }
    EXPECT_EQ(m_sets.load(), 0);
    EXPECT_EQ(CallRaw(*m_consumer, TestService::status::Get::method_id, {}).code, Return_code::E_OK);
}

TEST_F(MalformedRequests, OversizedRequestsAndAnswersAreRefused) {
    // The exception comes out of Call on the sending side, before CallRaw starts to wait.
    EXPECT_THROW(CallRaw(*m_consumer, kSetRecords, Bytes(5000, 0)), rin::com::cpp_binding::Communication_error);
    m_skeleton->records.RegisterGetHandler([] {
        DT_record big;
        big.data = Bytes(5000, 1);
        return Ready(TestService::records::FieldType{big});
    });
    // An answer over the limit must still reach the caller as an error; otherwise CallRaw would
    // run into its timeout.
    EXPECT_EQ(CallRaw(*m_consumer, TestService::records::Get::method_id, {}).code, Return_code::E_NOT_OK);
}

}  // namespace
