// The records of reported unknown root CA certificates: the element setters
// of one certificate, and the stored form of a slot in the real key-value
// store.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/log/CaptureSink.h"
#include "platform/log/Logging.h"
#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/ReportingBench.h"
#include "zorn_manager/Certificate.h"
#include "zorn_manager/CertificatesResource.h"

namespace {

using pnc::pnc_service::ucr::Certificate;
using pnc::pnc_service::ucr::CertificatesResource;
using pnc::pnc_service::ucr::PersistencyCertificate;
using Element = ZornServer::UnknownRootCaCertificateObject;
using namespace std::chrono_literals;

// Each call makes a new UUID and an empty URI. The first argument is also the name that the
// element bears until a slot is set.
std::shared_ptr<Element> NewElement() {
    return Element::Make("UnknownRootCaCertificateObject", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
}

// A byte above 0x7F becomes one dot, counted by bytes and not by characters: the two bytes C3 A9
// of one accented letter give "..".
TEST(UnknownRootCaCertificate, EvseIdsAreStoredInSevenBits) {
    Certificate certificate(NewElement());
    certificate.set_evse_id(std::string("\x41\xC3\xA9", 3));
    EXPECT_EQ(certificate.get_evse_id(), "A..");
    // However long, and a zero byte is kept.
    std::string longId(300, '\xFF');
    // Placed in the middle so that treating the id as a zero-terminated text would cut it to 150
    // characters and fail the comparison.
    longId[150] = '\0';
    certificate.set_evse_id(longId);
    std::string expected(300, '.');
    expected[150] = '\0';
    EXPECT_EQ(certificate.get_evse_id(), expected);
}

// 255 stands for "no slot yet". A number above 9 is ignored without an error and leaves both the
// slot and the element's name as they were, so a slot once taken cannot be cleared by setting 255
// again.
TEST(UnknownRootCaCertificate, OnlySlotsZeroToNineAreTaken) {
    const auto element = NewElement();
    Certificate certificate(element);
    EXPECT_EQ(certificate.get_slot_id(), 255);
    certificate.set_slot_id(10);
    EXPECT_EQ(certificate.get_slot_id(), 255);
    EXPECT_EQ(element->GetName(), "UnknownRootCaCertificateObject");
    certificate.set_slot_id(9);
    EXPECT_EQ(certificate.get_slot_id(), 9);
    EXPECT_EQ(element->GetName(), "slotID9");
    certificate.set_slot_id(255);
    EXPECT_EQ(certificate.get_slot_id(), 9);
}

// A refused value is reported by a std::domain_error with an exact text, in contrast to a refused
// slot, which is ignored silently.
TEST(UnknownRootCaCertificate, SettersRefuseWhatTheElementCannotHold) {
    Certificate certificate(NewElement());
    struct Case {
        std::function<void()> set;
        std::string error;
    };
    // The setter takes 64 bits but the element holds 32. The limits are widened before 1 is added
    // or taken away, as 2147483647 + 1 would overflow in 32 bits before the setter saw it.
    const Case cases[] = {
        {[&] { certificate.set_reporting_state("bogus"); }, "Unsupported type: bogus"},
        {[&] { certificate.set_root_ca_type_information("xyzRoot"); }, "Unsupported type: xyzRoot"},
        {[&] { certificate.set_timestamp(std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1); },
         "Value out of range"},
        {[&] { certificate.set_timestamp(std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1); },
         "Value out of range"},
    };
    for (const auto& testCase : cases) {
        try {
            testCase.set();
            // Reached only when the setter did not throw.
            ADD_FAILURE() << "no error for " << testCase.error;
        } catch (const std::domain_error& error) {
            EXPECT_EQ(std::string(error.what()), testCase.error);
        }
    }
    // The lowest 32-bit value itself is still accepted. The reporting state is still empty, so the
    // refused "bogus" left no trace.
    certificate.set_timestamp(std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(certificate.get_timestamp(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(certificate.get_reporting_state(), "");
}

// Three cases are told apart by the log, as two of them return the same empty text: no reference
// field (nothing logged), a reference object (success logged), and a field that holds something
// else (failure logged).
TEST(UnknownRootCaCertificate, TheReferenceUriIsReadFromTheReferenceObject) {
    const auto element = NewElement();
    Certificate certificate(element);
    ara::log::CaptureSink capture;
    EXPECT_EQ(certificate.get_ref_object(), "");
    EXPECT_EQ(capture.Lines().size(), 0u) << "no field, nothing to read";

    certificate.set_ref_object(Element::Make("unknownRootCaCertificates", ara::rest::Uuid::MakeV4(),
                                             ara::rest::Uri::Builder("http://127.0.0.1:1/cdn/certificates/x").ToUri()));
    EXPECT_EQ(certificate.get_ref_object(), "http://127.0.0.1:1/cdn/certificates/x");
    EXPECT_TRUE(capture.Contains("Certificate::GetUnknownRootCaCertifRefObjectValue - SUCCESSFULLY"));

    // Overwrites the field behind the certificate's back with a plain text, which has no URI to
    // read.
    element->SetFieldValue("unknownRootCaCertificateRef", "not an object");
    EXPECT_EQ(certificate.get_ref_object(), "");
    EXPECT_TRUE(capture.Contains("Certificate::GetUnknownRootCaCertifRefObjectValue - FAILED"));
}

// The listener can be taken once for each wait; a second request throws. Stopping ends the task
// and makes a new listener available, which the second round proves by taking one again. A task
// would otherwise wait five minutes, so a stop within 10 s can only come from the signal.
TEST(UnknownRootCaCertificate, AStopEndsTheWaitAndArmsAFreshListener) {
    Certificate certificate(NewElement());
    for (int round = 0; round < 2; ++round) {
        auto listener = certificate.get_listener();
        EXPECT_THROW(certificate.get_listener(), std::future_error);
        // The listener moves into the task, which keeps it for as long as it waits.
        certificate.reset_pending_state_task(std::async(std::launch::async, [listener = std::move(listener)] {
            listener.wait_for(std::chrono::minutes(5));
        }));
        pnc::test::BoundedThread stop([&] { certificate.stop_pending_state_task(); });
        stop.Join(10s);
    }
    // The destructor stops a task that waits.
    auto listener = std::make_unique<Certificate>(NewElement());
    // Here the variable named listener is the certificate itself, and the task holds the future
    // taken from it.
    listener->reset_pending_state_task(
        std::async(std::launch::async, [future = listener->get_listener()] { future.wait_for(std::chrono::minutes(5)); }));
    pnc::test::BoundedThread destroy([&] { listener.reset(); });
    destroy.Join(10s);
}

// The resource under test is built beside the bench's manager and works on the manager's server
// and key-value store. The bench's handler only records. m_bench must be declared first, because
// m_resource is constructed from it and has to be destroyed before it.
class StoredRecordTest : public ::testing::Test {
protected:
    pnc::test::ReportingBench m_bench{
        std::make_shared<pnc::test::RecordingUnknownRootcaHandler>(std::make_shared<pnc::test::Journal>())};
    CertificatesResource m_resource{*m_bench.TheManager().GetZornServer(), m_bench.SharedManager(),
                                    ara::log::CreateLogger("UHND", "Plug and charge Contracts handler")};
};

// The first record has an empty id, a negative time that needs more than 32 bits and a certificate
// with a zero byte; the second has an empty certificate. Both go to the same slot, so the second
// save must replace the first completely.
TEST_F(StoredRecordTest, ARecordReadsBackAsItWasSaved) {
    const PersistencyCertificate records[] = {
        {"", "v2gRoot", -1234567890123, std::string("\x30\x82\x00\xFF", 4)},
        {"DE*ABC*E1", "peRoot", 1700000000, ""},
    };
    for (const auto& saved : records) {
        m_resource.save_crt_to_persistency("UCR_SLOT_4", saved);
        // Filled with other values beforehand, so that a member the read skips shows up as a
        // difference.
        PersistencyCertificate read{"x", "y", 7, "z"};
        ASSERT_TRUE(m_resource.read_crt_from_persistency("UCR_SLOT_4", read));
        EXPECT_EQ(read.evseId, saved.evseId);
        EXPECT_EQ(read.rootCaTypeInformation, saved.rootCaTypeInformation);
        EXPECT_EQ(read.timestamp, saved.timestamp);
        EXPECT_EQ(read.certificate, saved.certificate);
    }
    // Boost's binary archive: its signature as a string with an 8-byte length comes first.
    const std::string stored = m_bench.Stored("UCR_SLOT_4");
    // 0x16 is 22, the length of the signature text; with the 8 bytes of the length itself that
    // makes the 30 bytes compared.
    EXPECT_EQ(stored.substr(0, 30), std::string("\x16\0\0\0\0\0\0\0serialization::archive", 30));

    // A slot without a record is no error: the read returns false and leaves the caller's record
    // alone.
    PersistencyCertificate untouched{"x", "y", 7, "z"};
    EXPECT_FALSE(m_resource.read_crt_from_persistency("UCR_SLOT_3", untouched));
    EXPECT_EQ(untouched.evseId, "x");
    EXPECT_EQ(untouched.timestamp, 7);

    m_resource.remove_crt_from_persistency("UCR_SLOT_4");
    EXPECT_FALSE(m_bench.IsStored("UCR_SLOT_4"));
}

// Unlike a missing slot, an unreadable value throws. Callers have to handle both outcomes.
TEST_F(StoredRecordTest, AValueThatIsNoArchiveThrowsAndLeavesTheRecord) {
    m_bench.TheManager().SaveData("UCR_SLOT_1", "no archive at all");
    PersistencyCertificate record{"x", "y", 7, "z"};
    EXPECT_THROW(m_resource.read_crt_from_persistency("UCR_SLOT_1", record), std::exception);
    EXPECT_EQ(record.evseId, "x");
}

// A stored record spelt out: Boost's archive header as this build writes it,
// the record's class tracking and version, then the members; a text is its
// length in eight bytes (little-endian here) and its bytes.
std::string LittleEndian(std::uint64_t value) {
    std::string bytes;
    // Lowest byte first: 1700000000 is 0x6553F100 and becomes 00 F1 53 65 followed by four zero
    // bytes.
    for (int i = 0; i < 8; ++i, value >>= 8) {
        bytes += static_cast<char>(value & 0xFF);
    }
    return bytes;
}
// The claimed length may differ from the real one, which is how the corrupt records below are
// made.
std::string Text(const std::string& bytes, std::uint64_t claimed) { return LittleEndian(claimed) + bytes; }
std::string Text(const std::string& bytes) { return Text(bytes, bytes.size()); }
// The count of 15 is needed because the header contains zero bytes, at which a plain literal would
// end.
std::string Archive(const std::string& signature, const std::string& members) {
    return signature + std::string("\x12\x00\x04\x08\x04\x08\x01\0\0\0\0\0\0\0\0", 15) + members;
}
const std::string kSignature = Text("serialization::archive");
// The explicit length keeps the final zero byte.
const std::string kCertificate("\x30\x82\x01\x0a\x02\x01\x00", 7);

// Checks writing and reading separately against spelt-out bytes. A change made to both sides alike
// would pass the round trip above, but would make records already on a device unreadable, and
// fails here.
TEST_F(StoredRecordTest, TheStoredFormIsThatOfEarlierBuilds) {
    const PersistencyCertificate record{"DE*ABC*E1", "v2gRoot", 1700000000, kCertificate};
    const std::string stored =
        Archive(kSignature, Text("DE*ABC*E1") + Text("v2gRoot") + LittleEndian(1700000000) + Text(kCertificate));
    EXPECT_EQ(record.ToArchive(), stored);
    m_bench.TheManager().SaveData("UCR_SLOT_2", stored);
    PersistencyCertificate read;
    ASSERT_TRUE(m_resource.read_crt_from_persistency("UCR_SLOT_2", read));
    EXPECT_EQ(read.evseId, record.evseId);
    EXPECT_EQ(read.rootCaTypeInformation, record.rootCaTypeInformation);
    EXPECT_EQ(read.timestamp, record.timestamp);
    EXPECT_EQ(read.certificate, record.certificate);
}

// A corrupt stored value is refused before room is made for what it claims:
// no text of a record is longer than a stored value can be.
TEST_F(StoredRecordTest, ATextLongerThanAStoredValueIsRefusedBeforeAnyRoomIsMade) {
    const std::string type = Text("v2gRoot");
    const std::string time = LittleEndian(1700000000);
    struct Case {
        std::string name;
        std::string stored;
    };
    // Each case inflates one length and leaves the other parts well formed, so the refusal can
    // only come from that length: 1 << 43 bytes are 8 TiB, 1 << 40 are 1 TiB, and ~0 is the
    // largest 64-bit number, one byte short of 16 EiB.
    const Case cases[] = {
        {"signature of 8 TiB", Archive(Text("serialization::archive", 1ull << 43), Text("E") + type + time)},
        {"EVSE id of 8 TiB", Archive(kSignature, Text("E", 1ull << 43) + type + time + Text(kCertificate))},
        {"type of 16 EiB", Archive(kSignature, Text("E") + Text("v2gRoot", ~0ull) + time + Text(kCertificate))},
        {"certificate of 1 TiB", Archive(kSignature, Text("E") + type + time + Text(kCertificate, 1ull << 40))},
    };
    for (const auto& [name, stored] : cases) {
        SCOPED_TRACE(name);
        m_bench.TheManager().SaveData("UCR_SLOT_5", stored);
        PersistencyCertificate untouched{"x", "y", 7, "z"};
        EXPECT_THROW(m_resource.read_crt_from_persistency("UCR_SLOT_5", untouched), std::exception);
        // In the last two cases the id "E" is intact and precedes the bad length, yet it does not
        // reach the caller: a failed read hands over no id.
        EXPECT_EQ(untouched.evseId, "x");
    }
}

// An unknown name and a control with an empty value both give an empty text, so a caller cannot
// tell them apart.
TEST_F(StoredRecordTest, TheSwitchValueIsTheFirstControlOfThatName) {
    EXPECT_EQ(m_resource.get_switch_control_value("rootCertificateReportUnknownState"), "reportAll");
    EXPECT_EQ(m_resource.get_switch_control_value("activationState"), "deactivatedByUser");
    EXPECT_EQ(m_resource.get_switch_control_value("noSuchSwitch"), "");
    m_bench.SetReportSwitch("");
    EXPECT_EQ(m_resource.get_switch_control_value("rootCertificateReportUnknownState"), "");
}

// The first callback is valid and only the second is empty; the call is then reported as failed.
// Updates from clients have to keep working without callbacks.
TEST_F(StoredRecordTest, AnEmptyFollowUpInstallsNothing) {
    ara::log::CaptureSink capture;
    m_resource.set_state_change_callback([](const std::string&, const std::string&) { return true; }, nullptr);
    EXPECT_TRUE(capture.Contains("[UCR]CertificatesResource::set_state_change_callback FAILED - empty function! "));
    auto& certificate = m_resource.add();
    certificate.set_reporting_state("pending");
    // Only the element's own validation: the update is taken.
    EXPECT_EQ(m_bench.SetReportingState(*certificate.get_certicate_object(), "failed").status, 200);
    m_resource.remove(certificate);
    EXPECT_TRUE(m_bench.Elements().empty());
}

// Removal from the server does not depend on the certificate being in the resource's own list; the
// mismatch is only logged as an error.
TEST_F(StoredRecordTest, ACertificateOutsideTheListStillLeavesTheServer) {
    const auto element = NewElement();
    m_bench.TheManager().GetZornServer()->Add(element);
    Certificate stranger(element);
    // Created after the setup, so that the count of one line covers the removal alone.
    ara::log::CaptureSink capture;
    m_resource.remove(stranger);
    EXPECT_TRUE(m_bench.Elements().empty());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "[CertificateResource] Certificate not found in cache");
    EXPECT_EQ(capture.Lines()[0].level, ara::log::LogLevel::kError);
}

}  // namespace
