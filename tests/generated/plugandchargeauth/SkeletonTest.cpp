/*
 * Offers a PlugAndChargeAuth skeleton inside the test process and examines it from the consumer's
 * side. The fixture first writes a deployment holding the instance, which the skeleton's
 * constructor and Handle() both depend on. A skeleton then needs a value in each field and its set
 * handlers before OfferService() succeeds; GivePlaceholders supplies both, and a test overwrites
 * what it wants to exercise. Requests arrive either as raw bytes through a Service_consumer or
 * from the pnc-someip tool run as a process, and the handlers pass what they received back to the
 * test body.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"
#include "platform/com/proxy/Service_consumer.h"
#include "platform/com/proxy/Service_handle.h"
#include "platform/com/transport/Deployment.h"
#include "tests/generated/RecordId.h"
#include "tests/generated/plugandchargeauth/Placeholders.h"
#include "tests/platform/com/Bytes.h"
#include "tests/platform/com/Latch.h"
#include "tests/platform/com/Raw_call.h"
#include "tests/platform/com/TestDeployment.h"
#include "tests/tools/pnc-someip/Tool_process.h"

namespace {

using namespace orvel::services::plugandchargeauth;
using namespace orvel::services::plugandchargeauth::datatypes;
using orvel::services::plugandchargeauth::skeleton::PlugAndChargeAuthSkeleton;
using pnc::someip_tool_test::Tool_process;
using pnc::test::GivePlaceholders;
using pnc::test_service::CallRaw;
using pnc::test_service::Hex;
using pnc::test_service::Latch;
using pnc::test_service::Ready;
using pnc::test_service::Test_deployment;
using rin::com::cpp_binding::Method_call_processing_mode;
using rin::com::someip::Return_code;
using Bytes = std::vector<std::uint8_t>;
using pnc::generated_test::IdOf;
using Challenges = PlugAndChargeAuth::signChallenges::FieldType;

const char* const kInstance = "PlugAndChargeAuth_ProvidedSomeipServiceInstance";

class Auth_skeleton : public PlugAndChargeAuthSkeleton {
public:
    Auth_skeleton() : PlugAndChargeAuthSkeleton(nuva::com::runtime::Instance_id(kInstance), Method_call_processing_mode::parallel) {}
    // The body of a derived destructor runs before the base is destroyed, so the offer is
    // withdrawn while the skeleton is still whole. It also runs for skeletons whose offer was
    // refused, as in the loop of OfferNeedsEveryFieldUpdated.
    ~Auth_skeleton() override { StopOfferService(); }
};

class PlugAndChargeAuthSkeletonTest : public testing::Test {
protected:
    // Runs before each test, so the deployment is in place before any skeleton is constructed.
    void SetUp() override {
        Test_deployment::Write({Test_deployment::Service(PlugAndChargeAuth::service_name, kInstance, 0x6301,
                                                         "unix:plugandchargeauth-test.sock")});
    }

    static rin::com::someip::Service_handle Handle() {
        // Relies on the entry written by SetUp: the lookup uses the same service name and
        // instance, and its result is dereferenced at once.
        return rin::com::someip::Service_handle(*rin::com::someip::Deployment::Load().Find(PlugAndChargeAuth::service_name, kInstance));
    }
};

TEST_F(PlugAndChargeAuthSkeletonTest, UndeployedInstanceIsRefused) {
    // The refusal comes from the constructor, before any offer. The base class serves here because
    // no object comes into being that would have to stop an offer.
    EXPECT_THROW(PlugAndChargeAuthSkeleton(nuva::com::runtime::Instance_id("not deployed"),
                                           Method_call_processing_mode::parallel),
                 std::invalid_argument);
}

// Each field's notifier needs its first value before the service can be offered.
TEST_F(PlugAndChargeAuthSkeletonTest, OfferNeedsEveryFieldUpdated) {
    // The order is part of the test: an entry's position must equal the notifier number in the
    // error message. An empty list counts as a value, so Update({}) is enough.
    const std::vector<std::function<void(PlugAndChargeAuthSkeleton&)>> updates{
        [](auto& s) { s.availabilities.Update({}); },
        [](auto& s) { s.contractCertificates.Update({}); },
        [](auto& s) { s.moSub1CaCertificates.Update({}); },
        [](auto& s) { s.moSub2CaCertificates.Update({}); },
        [](auto& s) { s.reportUnknownRootCertificates.Update({}); },
        [](auto& s) { s.signChallenges.Update({}); },
        [](auto& s) { s.tlsRootCaCertificateInformations.Update({}); },
        [](auto& s) { s.tlsRootCaCertificates.Update({}); },
        [](auto& s) { s.udpDataLinkAcknowledgments.Update({}); },
        [](auto& s) { s.vehicleCertificates.Update({}); },
    };
    for (std::size_t missing = 0; missing < updates.size(); ++missing) {
        SCOPED_TRACE("without the update of field " + std::to_string(missing));
        Auth_skeleton fresh;
        // The set handlers are registered in each round, which leaves the missing value as the one
        // thing the offer can object to.
        fresh.reportUnknownRootCertificates.RegisterSetHandler([](const auto& r) { return Ready(r); });
        fresh.signChallenges.RegisterSetHandler([](const auto& r) { return Ready(r); });
        fresh.udpDataLinkAcknowledgments.RegisterSetHandler([](const auto& r) { return Ready(r); });
        // Updates all fields but one. With missing = 5, signChallenges is left out and the other
        // nine get their value.
        for (std::size_t field = 0; field < updates.size(); ++field) {
            if (field != missing) {
                updates[field](fresh);
            }
        }
        try {
            fresh.OfferService();
            ADD_FAILURE() << "offered";
        } catch (const std::runtime_error& error) {
            // The number is matched together with the words around it. For missing = 5 the message
            // must contain "field notifier 5 has no value", so a refusal for another reason or
            // another field fails.
            EXPECT_NE(std::string(error.what()).find("field notifier " + std::to_string(missing) + " has no value"),
                      std::string::npos)
                << error.what();
        }
    }
    // The counterpart to the loop: with nothing missing the same class can be offered.
    Auth_skeleton complete;
    GivePlaceholders(complete);
    EXPECT_NO_THROW(complete.OfferService());
}

TEST_F(PlugAndChargeAuthSkeletonTest, RequestsThatDoNotDecodeNeverReachTheSetHandler) {
    Auth_skeleton skeleton;
    GivePlaceholders(skeleton);
    std::mutex mutex;
    std::vector<Challenges> received;
    // Takes the place of the echoing handler from GivePlaceholders. The mutex is needed because
    // the handler may run on another thread than the test body, which reads the same vector.
    skeleton.signChallenges.RegisterSetHandler([&](const Challenges& request) {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(request);
        return Ready(request);
    });
    skeleton.OfferService();
    auto consumer = rin::com::someip::Service_consumer::Create(Handle());
    const auto set = PlugAndChargeAuth::signChallenges::Set::method_id;

    // The lengths add up in all three, so it is the member itself that is refused. In the first,
    // 25 = 4 + 21 and 21 = 2 + 4 + 15, but an id has 16 bytes, not 15. The second gives member 1
    // as the single byte 05, and the third puts a length of 4 before its value, where the accepted
    // request below has a plain four-byte value.
    for (const char* refused : {"00000019 00000015 7000 0000000f 000000000000000000000000000000",
                                "00000007 00000003 0001 05", "0000000e 0000000a 7001 00000004 00000005"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(CallRaw(*consumer, set, Hex(refused)).code, Return_code::E_MALFORMED_MESSAGE);
    }
    // The list takes 10 bytes: 4 for the element's length and 6 for the element, which is a
    // two-byte tag and the four-byte value 5 of signatureType.
    const auto accepted = CallRaw(*consumer, set, Hex("0000000a 00000006 2001 00000005"));
    EXPECT_EQ(accepted.code, Return_code::E_OK);
    // The handler stores the request before it answers, so the entry is there once the reply has
    // arrived.
    std::lock_guard<std::mutex> lock(mutex);
    // Exactly one entry shows that none of the three refused requests got as far as the handler.
    // It also guards the front() calls below.
    ASSERT_EQ(received.size(), 1u) << "only the request that decodes is handled";
    ASSERT_EQ(received.front().size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(*received.front().front().signatureType), 5u);
}

TEST_F(PlugAndChargeAuthSkeletonTest, PeerToolReadsEveryFieldAndSetsChallenges) {
    Auth_skeleton skeleton;
    GivePlaceholders(skeleton);
    DT_availabilities_struct availabilities;
    availabilities.pncAvailability = DT_PlugAndChargeAuth_availabilities_pncAvailability::avail_publicAndPrivate;
    availabilities.pncActivationType = DT_PlugAndChargeAuth_availabilities_pncActivationType::inactive;
    // Update replaces the whole list, so the placeholder element is gone and the tool must print
    // this element alone.
    skeleton.availabilities.Update({availabilities});
    DT_contractCertificates_struct contract;
    contract.id = IdOf(9);
    contract.certificate = Bytes{0x30, 0x82};
    contract.errorCode = DT_PlugAndChargeAuth_contractCertificates_errorCode::ok;
    skeleton.contractCertificates.Update({contract});
    DT_moSub1CaCertificates_struct moSub1;
    moSub1.id = IdOf(7);
    moSub1.errorCode = DT_PlugAndChargeAuth_moSub1CaCertificates_errorCode::sequenceError;
    skeleton.moSub1CaCertificates.Update({moSub1});
    // An empty list differs from a list holding an element without members: the tool prints
    // "empty" for the first and "[0] " with nothing after it for the second.
    skeleton.moSub2CaCertificates.Update({});
    DT_reportUnknownRootCertificates_struct report;
    report.evseId = Bytes{0x44, 0x45};
    // Two equal elements must both survive and be printed under their own index.
    skeleton.reportUnknownRootCertificates.Update({report, report});
    DT_tlsRootCaCertificateInformations_struct information;
    information.id = IdOf(6);
    information.bitIndexOfValidV2gRootCaCertificates = 5;
    information.bitIndexOfValidPeRootCaCertificates = 2;
    // Set but empty, so the tool prints the name with nothing after "=". The hashes left unset do
    // not appear in its output at all.
    information.tlsPeRootCaCertificateHash05 = Bytes{};
    skeleton.tlsRootCaCertificateInformations.Update({information});
    DT_tlsRootCaCertificates_struct rootCa;
    rootCa.indexOfRootCaSlot = DT_PlugAndChargeAuth_tlsRootCaCertificates_indexOfRootCaSlot{10};
    rootCa.allTlsRootCaCertificatesTransfered =
        DT_PlugAndChargeAuth_tlsRootCaCertificates_allTlsRootCaCertificatesTransfered::allTransfered;
    rootCa.certificate = Bytes{0x30};
    skeleton.tlsRootCaCertificates.Update({rootCa});
    DT_vehicleCertificates_struct vehicle;
    vehicle.errorCode = DT_PlugAndChargeAuth_vehicleCertificates_errorCode::notAvailable;
    skeleton.vehicleCertificates.Update({vehicle});

    std::promise<Challenges> requested;
    // Fits exactly one request: a second set_value on the same promise throws. The answer gets an
    // id that the request lacks, so the test can tell the handler's answer from an echo of the
    // request.
    skeleton.signChallenges.RegisterSetHandler([&](const Challenges& request) {
        requested.set_value(request);
        Challenges answer = request;
        answer.front().id = IdOf(12);
        return Ready(answer);
    });
    skeleton.OfferService();

    // Enumerators are printed as their numbers, for example avail_publicAndPrivate as 2.
    // signChallenges and udpDataLinkAcknowledgments still hold their placeholder, hence the lines
    // that end after "[0] ".
    const std::vector<std::pair<std::string, std::vector<std::string>>> gets{
        {"availabilities", {"availabilities[0] pncAvailability=2,pncActivationType=1"}},
        {"contractCertificates", {"contractCertificates[0] id=09000000000000000000000000000000,certificate=3082,errorCode=0"}},
        {"moSub1CaCertificates", {"moSub1CaCertificates[0] id=07000000000000000000000000000000,errorCode=2"}},
        {"moSub2CaCertificates", {"moSub2CaCertificates empty"}},
        {"reportUnknownRootCertificates",
         {"reportUnknownRootCertificates[0] evseId=4445", "reportUnknownRootCertificates[1] evseId=4445"}},
        {"signChallenges", {"signChallenges[0] "}},
        {"tlsRootCaCertificateInformations",
         {"tlsRootCaCertificateInformations[0] id=06000000000000000000000000000000,bitIndexOfValidV2gRootCaCertificates=5,"
          "bitIndexOfValidPeRootCaCertificates=2,tlsPeRootCaCertificateHash05="}},
        {"tlsRootCaCertificates",
         {"tlsRootCaCertificates[0] indexOfRootCaSlot=10,allTlsRootCaCertificatesTransfered=1,certificate=30"}},
        {"udpDataLinkAcknowledgments", {"udpDataLinkAcknowledgments[0] "}},
        {"vehicleCertificates", {"vehicleCertificates[0] errorCode=1"}},
    };
    // The reads come before the set below, because signChallenges is expected to hold its
    // placeholder still.
    for (const auto& [field, printed] : gets) {
        SCOPED_TRACE(field);
        std::vector<std::string> lines;
        EXPECT_EQ(Tool_process::Run({"get", "PlugAndChargeAuth", field}, lines), 0);
        EXPECT_EQ(lines, printed);
    }

    std::vector<std::string> lines;
    EXPECT_EQ(Tool_process::Run({"set", "PlugAndChargeAuth", "signChallenges", "signatureType=5,data=01"}, lines), 0);
    // The future may be taken after the handler has run, as the promise keeps the value until
    // then.
    auto request = requested.get_future();
    // The wait is bounded and asserted because get() would block for good if the handler had not
    // been called.
    ASSERT_EQ(request.wait_for(Latch::kBound), std::future_status::ready);
    const Challenges handled = request.get();
    ASSERT_EQ(handled.size(), 1u);
    // The request had no id, since the text given to the tool named none. The id 0c in the line
    // printed by the tool can therefore only come from the handler's answer.
    EXPECT_FALSE(handled.front().id.has_value());
    EXPECT_EQ(static_cast<std::uint32_t>(*handled.front().signatureType), 5u);
    EXPECT_EQ(handled.front().data, Bytes{0x01});
    EXPECT_EQ(lines, std::vector<std::string>{"signChallenges[0] id=0c000000000000000000000000000000,signatureType=5,data=01"});
}

}  // namespace
