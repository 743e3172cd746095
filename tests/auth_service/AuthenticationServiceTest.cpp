/*
 * Takes the authentication service provider through its life: references set, fields built by
 * InitComponentsFactory(), service offered by Run(), workers awaited by Stop() or the destructor.
 * The references are fakes, while the requests travel through a real proxy over a scratch
 * deployment. Results are read from three sides: the provider's own log lines, the values a proxy
 * receives and the pushes that reach the fake adapter client. A capture sink is created or cleared
 * just before the step under test, so earlier lines stay out of the comparison. Where pushes are
 * held, they must be released before a stop can finish.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "auth_service/CPnCAuthenticationService.h"
#include "tests/auth_service/AuthServiceHarness.h"
#include "tests/auth_service/FakeCertificateHandler.h"
#include "tests/auth_service/FakeStateMachinePnC.h"
#include "tests/auth_service/FakeTrelAdapterClient.h"
#include "tests/auth_service/StateMachineSteps.h"
#include "tests/common/HeapInUse.h"

namespace {

using namespace pnc::auth_test;
using namespace std::chrono_literals;
using pnc::pnc_service::pnc_auth::CPnCAuthenticationService;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
using Strings = std::vector<std::string>;

// These are compared as whole lines, so the spelling has to follow the provider's log letter for
// letter.
const std::string kCounterZero = "CPnCAuthenticationService ERROR: NULL or missing elements - counter = 0";
const std::string kInitFailed = "CPnCAuthenticationService::InitComponentsFactory FAILED";
const std::string kStartOffering = "CPnCAuthenticationService - Start Offering Service...";
const std::string kOfferFailed = "CPnCAuthenticationService - OfferService() FAILLED!";
const std::string kOffered = "CPnCAuthenticationService - Start Offering Service - OFFERING SUCCESSFULLY";
const std::string kStopped = "CPnCAuthenticationService - Working process STOPPED!";

// Lines of the provider's own logger, in order.
Strings ServiceLines(const ara::log::CaptureSink& capture) {
    // Keeps only the context "SRVS", so lines logged by the fields or the transport under other
    // contexts cannot upset an exact comparison. Comparing the whole list also shows that the
    // provider logged nothing else.
    Strings lines;
    for (const auto& line : capture.Lines()) {
        if (line.context == "SRVS") {
            lines.push_back(line.text);
        }
    }
    return lines;
}

// The four references the component manager hands over, as fakes that record what reaches them.
struct Wiring {
    std::shared_ptr<pnc::test::SMA> machine = std::make_shared<pnc::test::SMA>(nullptr);
    std::shared_ptr<FakeCertificateHandler> handler = std::make_shared<FakeCertificateHandler>();
    std::shared_ptr<FakeStateMachinePnC> pnc = std::make_shared<FakeStateMachinePnC>();
    std::shared_ptr<FakeTrelAdapterClient> client = std::make_shared<FakeTrelAdapterClient>();

    // Takes the base class pointer, so a test can pair a kind with an object of the wrong class.
    // The compiler accepts it and the provider has to notice.
    void Element(CPnCAuthenticationService& service, PNC_ELEMENT_TYPE kind,
                 std::shared_ptr<pnc::CPnCFacadeElement> element) const {
        service.SetElementRef(kind, std::move(element));
    }
    void Component(CPnCAuthenticationService& service, PNC_COMPONENT_TYPE kind,
                   std::shared_ptr<pnc::CPnCFacadeComponent> component) const {
        service.SetComponentRef(kind, std::move(component));
    }
    // As the component manager does it: elements 3 and 2, then components 3 and 2.
    void WireAll(CPnCAuthenticationService& service) const {
        Element(service, PNC_ELEMENT_TYPE::E_PNC_ET_StateMachineAuthentication, machine);
        Element(service, PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler, handler);
        Component(service, PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC, pnc);
        Component(service, PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient, client);
    }
};

class AuthenticationService : public testing::Test {
protected:
    // The deployment has to be written before a provider or proxy is made: AuthServiceHandle()
    // loads it and looks the service up in it.
    void SetUp() override { DeployAuthService(); }

    static std::unique_ptr<proxy::PlugAndChargeAuthProxy> MakeProxy() {
        return std::make_unique<proxy::PlugAndChargeAuthProxy>(AuthServiceHandle());
    }

    // Held by the fixture, so the fakes outlive a provider that is local to a test body and can
    // still be called after its Stop().
    Wiring wiring;
};

TEST_F(AuthenticationService, WithoutThePnCStateMachineInitAndRunFailAndNothingIsOffered) {
    CPnCAuthenticationService service;
    wiring.Element(service, PNC_ELEMENT_TYPE::E_PNC_ET_StateMachineAuthentication, wiring.machine);
    wiring.Element(service, PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler, wiring.handler);
    wiring.Component(service, PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient, wiring.client);
    ara::log::CaptureSink capture;
    service.InitComponentsFactory();
    service.Run();
    EXPECT_EQ(ServiceLines(capture), (Strings{kCounterZero, kInitFailed, kStartOffering, kOfferFailed}));
    // The temporary proxy lives to the end of the full expression, so it is still there while
    // GetWithin waits for the reply.
    EXPECT_ANY_THROW(GetWithin(MakeProxy()->availabilities.Get())) << "the service is not offered";

    capture.Clear();
    // The reference is still missing, yet the failure is not logged again: a failed first attempt
    // counts as the one attempt.
    service.InitComponentsFactory();
    service.Run();
    EXPECT_TRUE(ServiceLines(capture).empty()) << "a second Init or Run does nothing";
}

TEST_F(AuthenticationService, WrongKindsAreLoggedAndWrongClassesEmptyTheReference) {
    {
        CPnCAuthenticationService service;
        wiring.WireAll(service);
        ara::log::CaptureSink capture;
        // A kind the setter does not take is logged at once and changes nothing, whatever object
        // comes with it. The init below therefore still finds all four references.
        wiring.Element(service, PNC_ELEMENT_TYPE::E_PNC_ET_AuthenticationTimerSubject, wiring.handler);
        wiring.Component(service, PNC_COMPONENT_TYPE::E_PNC_CT_Persistence, wiring.pnc);
        EXPECT_EQ(ServiceLines(capture), (Strings{"CPnCAuthenticationService::SetElementRef ERROR!",
                                                  "CPnCAuthenticationService::SetComponentRef ERROR!"}));
        capture.Clear();
        service.InitComponentsFactory();
        EXPECT_TRUE(ServiceLines(capture).empty()) << "both references were kept: the fields were made";
    }
    {
        CPnCAuthenticationService service;
        wiring.WireAll(service);
        ara::log::CaptureSink capture;
        // An element that is no contract certificate handler.
        wiring.Element(service, PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler, wiring.machine);
        // A fitting kind with an object of the wrong class is not logged here. It replaces the
        // good handler with an empty reference, which shows only when the init counts its elements
        // and fails.
        EXPECT_TRUE(ServiceLines(capture).empty());
        service.InitComponentsFactory();
        EXPECT_EQ(ServiceLines(capture), (Strings{kCounterZero, kInitFailed}));
    }
}

TEST_F(AuthenticationService, StopWithoutInitAndStopOnDestruction) {
    ara::log::CaptureSink capture;
    {
        CPnCAuthenticationService service;
        service.Stop();
        // Checked inside the scope, before the destructor can add lines of its own. Without an
        // init there are no fields whose threads could be stopped, so both steps report FAILED,
        // but the stop still runs to its last line.
        EXPECT_EQ(ServiceLines(capture),
                  (Strings{"CPnCAuthenticationService - Stop Offering Service...",
                           "CPnCAuthenticationService::StopThreads FAILED for field_type = 4",
                           "CPnCAuthenticationService::StopThreads FAILED for field_type = 5", kStopped}));
    }
    // Drops whatever the first provider logged on its destruction.
    capture.Clear();
    {
        CPnCAuthenticationService service;
        wiring.WireAll(service);
        service.InitComponentsFactory();
        service.Run();
    }
    // No Stop() was called, so everything after the offering line comes from the destructor. A
    // successful init adds no line.
    EXPECT_EQ(ServiceLines(capture),
              (Strings{kStartOffering, kOffered, "CPnCAuthenticationService - Stop Offering Service...",
                       "CPnCAuthenticationService::StopThreads SUCCESSFULLY for field_type = 4",
                       "CPnCAuthenticationService::StopThreads SUCCESSFULLY for field_type = 5", kStopped}));
}

TEST_F(AuthenticationService, AStoppedProviderStaysStopped) {
    CPnCAuthenticationService service;
    wiring.WireAll(service);
    service.InitComponentsFactory();
    service.Run();
    service.Stop();
    ara::log::CaptureSink capture;
    // Unlike a second Run() after a failed first one, this call does try to offer again and logs
    // the failure.
    service.Run();
    EXPECT_EQ(ServiceLines(capture), (Strings{kStartOffering, kOfferFailed}));
    EXPECT_ANY_THROW(GetWithin(MakeProxy()->availabilities.Get())) << "the service is not offered";
    service.Stop();
    EXPECT_EQ(ServiceLines(capture).back(), kStopped);
}

TEST_F(AuthenticationService, EveryFieldHasItsFirstValueBeforeTheOffer) {
    // Set before the init, so the availabilities field has to fetch the current state itself; no
    // later change would bring it the value.
    wiring.pnc->Change(FakeStateMachinePnC::Availability::ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate,
                       FakeStateMachinePnC::Activation::ESMPncActivationTypeAtrb_active);
    CPnCAuthenticationService service;
    wiring.WireAll(service);
    service.InitComponentsFactory();
    EXPECT_EQ(wiring.pnc->CallbackCount(), 1u);
    service.Run();
    auto proxy = MakeProxy();
    // The subscribers are declared after the proxy and so destroyed before it, which their
    // unsubscribing needs. Nothing changes a field after Run(), so the first sample is the value
    // it was offered with.
    Subscriber<decltype(proxy->availabilities)> availabilities(proxy->availabilities);
    Subscriber<decltype(proxy->contractCertificates)> contract(proxy->contractCertificates);
    Subscriber<decltype(proxy->moSub1CaCertificates)> moSub1(proxy->moSub1CaCertificates);
    Subscriber<decltype(proxy->moSub2CaCertificates)> moSub2(proxy->moSub2CaCertificates);
    Subscriber<decltype(proxy->reportUnknownRootCertificates)> report(proxy->reportUnknownRootCertificates);
    Subscriber<decltype(proxy->signChallenges)> challenges(proxy->signChallenges);
    Subscriber<decltype(proxy->tlsRootCaCertificateInformations)> information(proxy->tlsRootCaCertificateInformations);
    Subscriber<decltype(proxy->tlsRootCaCertificates)> rootCa(proxy->tlsRootCaCertificates);
    Subscriber<decltype(proxy->udpDataLinkAcknowledgments)> acknowledgments(proxy->udpDataLinkAcknowledgments);
    Subscriber<decltype(proxy->vehicleCertificates)> vehicle(proxy->vehicleCertificates);

    const auto availability = availabilities.WaitFor(1).front();
    ASSERT_EQ(availability.size(), 1u);
    EXPECT_EQ(availability.front().pncAvailability,
              DT_PlugAndChargeAuth_availabilities_pncAvailability::avail_publicAndPrivate);
    // The five id bytes (9, 7, 8, 10, 6) all differ, so a field carrying another field's
    // certificates would fail its line.
    EXPECT_EQ(contract.WaitFor(1).front().front().id->at(0), 9);
    EXPECT_EQ(moSub1.WaitFor(1).front().front().id->at(0), 7);
    EXPECT_EQ(moSub2.WaitFor(1).front().front().id->at(0), 8);
    EXPECT_EQ(vehicle.WaitFor(1).front().front().id->at(0), 10);
    EXPECT_EQ(information.WaitFor(1).front().front().id->at(0), 6);
    EXPECT_EQ(rootCa.WaitFor(1).front().front().allTlsRootCaCertificatesTransfered,
              DT_PlugAndChargeAuth_tlsRootCaCertificates_allTlsRootCaCertificatesTransfered::allTransfered);
    // FieldType(1) is a list of one default entry: these three fields start with one blank entry,
    // not with an empty list.
    EXPECT_EQ(report.WaitFor(1).front(), PlugAndChargeAuth::reportUnknownRootCertificates::FieldType(1));
    EXPECT_EQ(challenges.WaitFor(1).front(), PlugAndChargeAuth::signChallenges::FieldType(1));
    EXPECT_EQ(acknowledgments.WaitFor(1).front(), PlugAndChargeAuth::udpDataLinkAcknowledgments::FieldType(1));
}

TEST_F(AuthenticationService, StopWaitsForTheWorkerAndReleasesTheFieldsWithoutADanglingCallback) {
    CPnCAuthenticationService service;
    wiring.WireAll(service);
    service.InitComponentsFactory();
    service.Run();
    const auto held = wiring.client->Hold();
    DT_signChallenges_struct challenge;
    challenge.signatureType = DT_PlugAndChargeAuth_signChallenges_signatureType::privateSignature;
    challenge.data = std::vector<std::uint8_t>(32, 0x5a);
    {
        auto proxy = MakeProxy();
        // This returns although the push is held, so the setter's answer does not wait for the
        // push.
        GetWithin(proxy->signChallenges.Set({challenge}));
    }
    ASSERT_TRUE(wiring.client->WaitForWaitingPush());
    ara::log::CaptureSink capture;
    // Stop() blocks until the push is released, so it needs a thread of its own. The 100 ms give a
    // stop that does not wait the time to log its last line and be caught.
    pnc::test::BoundedThread stop([&] { service.Stop(); });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(capture.Contains(kStopped)) << "the stop waits for the push";
    wiring.client->Release();
    stop.Join(5s);
    // The held push was finished, not dropped, and no second one followed.
    EXPECT_EQ(wiring.client->Pushes().size(), 1u);
    EXPECT_TRUE(capture.Contains(kStopped));

    // The fields are gone; the state machine still holds the availabilities callback.
    wiring.pnc->Change(FakeStateMachinePnC::Availability::ESMPncAvailabilityTypeAtrb_avail_private,
                       FakeStateMachinePnC::Activation::ESMPncActivationTypeAtrb_active);
    // The capture began after the init, so the field's first filling is not in it. This line would
    // appear only if the late change still reached the field.
    EXPECT_FALSE(capture.ContainsFragment("CField_availabilities::FillData_availabilities()"));
}

// Behind held pushes, challenges and reports of a megabyte each are refused for their size: their
// workers wait too, but keep none of their bytes.
TEST_F(AuthenticationService, RefusedRequestsKeepNothingWhileTheirWorkersWait) {
    CPnCAuthenticationService service;
    wiring.WireAll(service);
    service.InitComponentsFactory();
    service.Run();
    const auto held = wiring.client->Hold();
    auto proxy = MakeProxy();
    DT_signChallenges_struct challenge;
    challenge.signatureType = DT_PlugAndChargeAuth_signChallenges_signatureType::privateSignature;
    challenge.data = std::vector<std::uint8_t>(32, 0x5a);
    DT_reportUnknownRootCertificates_struct report;
    report.certificate = std::vector<std::uint8_t>(100, 0x30);
    report.evseId = std::vector<std::uint8_t>{'E'};
    GetWithin(proxy->signChallenges.Set({challenge}));
    GetWithin(proxy->reportUnknownRootCertificates.Set({report}));
    // Both small requests must be waiting in their pushes before the large ones are sent, so that
    // the later workers queue up behind them.
    ASSERT_TRUE(wiring.client->WaitForWaitingPush(2));

    constexpr int kRefused = 30;
    constexpr std::size_t kMegabyte = 1000000;
    challenge.data = std::vector<std::uint8_t>(kMegabyte, 0x5a);
    report.certificate = std::vector<std::uint8_t>(kMegabyte, 0x30);
    // Read after the test's own two buffers have grown to a megabyte each, so they are not counted
    // as growth. Keeping the refused requests would add 2 * 30 = 60 MB, far above the 8 MB allowed
    // below.
    const std::size_t before = pnc::test::HeapInUse();
    for (int i = 0; i < kRefused; ++i) {
        GetWithin(proxy->signChallenges.Set({challenge}));
        GetWithin(proxy->reportUnknownRootCertificates.Set({report}));
    }
    // The fields' values and the transport's buffers stay: a few megabytes. A handler thread frees its
    // copies of a request only after the answer went out, on a loaded machine after the next requests
    // came, so the heap is read once they are gone, while every push still waits.
    std::size_t after = 0;
    EXPECT_TRUE(pnc::test::Eventually([&] {
        after = pnc::test::HeapInUse();
        return after < before + 8 * kMegabyte;
    })) << (after - before) / kMegabyte << " MB more";
    // Had a push gone through by now, its worker could have ended and freed its bytes, and the
    // heap reading would say nothing about waiting workers.
    EXPECT_TRUE(wiring.client->Pushes().empty()) << "the heap was read while the pushes were held";
    wiring.client->Release();
    // 2 + 2 * 30 = 62 pushes: the two accepted requests and one answer for each of the 60 refused
    // ones.
    EXPECT_TRUE(pnc::test::Eventually([&] { return wiring.client->Pushes().size() == 2u + 2 * kRefused; }))
        << "every refused request is answered";
    service.Stop();
}

}  // namespace
