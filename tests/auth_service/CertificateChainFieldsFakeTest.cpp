// The certificate fields over a handler that reports a certificate available
// but cannot read it: a case the credential store over a token does not make.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "auth_service/CField_contractCertificates.h"
#include "auth_service/CField_moSub1CaCertificates.h"
#include "auth_service/CField_moSub2CaCertificates.h"
#include "auth_service/CField_vehicleCertificates.h"
#include "tests/auth_service/AuthServiceHarness.h"
#include "tests/auth_service/FakeCertificateHandler.h"
#include "tests/auth_service/FakeStateMachinePnC.h"
#include "tests/auth_service/StateMachineSteps.h"

namespace {

using namespace pnc::auth_test;
using namespace pnc::pnc_service::pnc_auth;
using pnc::test::EnterStep;
using pnc::test::SMA;
using pnc::test::Step;

// Puts all four certificate fields over one fake handler and offers them with their first value
// already set. The fields are plain members built from service, machine and handler, so those must
// stay declared before them.
struct CertificateChainFake : testing::Test {
    Auth_service service;
    std::shared_ptr<SMA> machine = std::make_shared<SMA>(nullptr);
    std::shared_ptr<FakeCertificateHandler> handler = std::make_shared<FakeCertificateHandler>();
    std::shared_ptr<FakeStateMachinePnC> pnc = std::make_shared<FakeStateMachinePnC>();
    CField_moSub1CaCertificates moSub1{service.skeleton.moSub1CaCertificates, machine, handler};
    CField_moSub2CaCertificates moSub2{service.skeleton.moSub2CaCertificates, machine, handler};
    CField_contractCertificates contract{service.skeleton.contractCertificates, machine, handler};
    CField_vehicleCertificates vehicle{service.skeleton.vehicleCertificates, machine, handler};

    void SetUp() override {
        for (CFieldBase* field : std::initializer_list<CFieldBase*>{&moSub1, &moSub2, &contract, &vehicle}) {
            field->SetStateMachinePnc_Ref(pnc);
            // Has to come before Offer, as it sets the value that subscribers receive first. The
            // handler cannot read certificates at this point, so that value is error code 1
            // without a certificate.
            field->Update();
        }
        service.Offer();
    }
};

// What a Get answered: the id byte, the error code, whether a certificate came.
struct Answer {
    int id;
    // 0 comes with a certificate, 1 means not available.
    int errorCode;
    bool certificate;
    bool operator==(const Answer& other) const {
        return id == other.id && errorCode == other.errorCode && certificate == other.certificate;
    }
};

template <typename Value>
Answer AnswerOf(const Value& value) {
    // A value with the wrong element count or a missing member turns into -1, which matches no
    // expected answer, instead of an empty optional being read.
    if (value.size() != 1 || !value.front().id || !value.front().errorCode) {
        return {-1, -1, false};
    }
    return {value.front().id->at(0), static_cast<int>(*value.front().errorCode), value.front().certificate.has_value()};
}

// Mend: a certificate that cannot be read is not available; no event moves the step or marks the contract.
TEST_F(CertificateChainFake, UnreadableCertificateIsNotAvailableAndSendsNoEvent) {
    auto& proxy = service.Proxy();
    struct Row {
        const char* field;
        // The step in which this Get is in sequence, so that the expected code 1 can only come
        // from the unreadable certificate and not from a sequence error, which would be 2.
        Step step;
        std::function<Answer()> get;
        int id;
    };
    const Row rows[] = {
        {"moSub1", Step::ESMAuthStep_waiting_any_msg,
         [&] { return AnswerOf(GetWithin(proxy.moSub1CaCertificates.Get())); }, 7},
        {"moSub2", Step::ESMAuthStep_expect_moSub2CaCertificates,
         [&] { return AnswerOf(GetWithin(proxy.moSub2CaCertificates.Get())); }, 8},
        {"contract", Step::ESMAuthStep_expect_contractCertificates,
         [&] { return AnswerOf(GetWithin(proxy.contractCertificates.Get())); }, 9},
        {"vehicle", Step::ESMAuthStep_waiting_any_msg,
         [&] { return AnswerOf(GetWithin(proxy.vehicleCertificates.Get())); }, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        // The rows share one machine, so each starts from a reset and not from the step the row
        // before left.
        machine->ResetAuthenticationStateMachine();
        EnterStep(*machine, row.step);
        // Opened after EnterStep, so nothing logged on the way to the step is counted as an event
        // of the Get.
        ara::log::CaptureSink capture;
        EXPECT_EQ(row.get(), (Answer{row.id, 1, false}));
        EXPECT_EQ(ReportBlocks(capture), 0u);
        EXPECT_EQ(machine->GetSMAuthenticationStepStatus(), row.step);
        // Just the moSub1 row, with id 7, may log this line; for the other three rows the check is
        // that it is absent.
        EXPECT_EQ(capture.Contains("CField_moSub1CaCertificates::Field_FillData() Failed!"), row.id == 7);
    }
    // Checked after the loop, when the contract row has run. A contract marked as sent is passed
    // over by later chains, so marking one that never went out would lose it.
    EXPECT_EQ(handler->contractsMarkedSent, 0);
}

// The notifier carries the value of Update; Gets answer afresh and publish nothing.
TEST_F(CertificateChainFake, NotifiersKeepTheFirstValue) {
    // Switched on after SetUp has set the first values. This is what makes the two sources differ:
    // the samples still say not available while a Get now finds a certificate.
    handler->certificatesReadable = true;
    auto& proxy = service.Proxy();
    Subscriber<decltype(proxy.moSub1CaCertificates)> moSub1Samples(proxy.moSub1CaCertificates);
    Subscriber<decltype(proxy.moSub2CaCertificates)> moSub2Samples(proxy.moSub2CaCertificates);
    Subscriber<decltype(proxy.contractCertificates)> contractSamples(proxy.contractCertificates);
    Subscriber<decltype(proxy.vehicleCertificates)> vehicleSamples(proxy.vehicleCertificates);
    EXPECT_EQ(AnswerOf(moSub1Samples.WaitFor(1).front()), (Answer{7, 1, false}));
    EXPECT_EQ(AnswerOf(moSub2Samples.WaitFor(1).front()), (Answer{8, 1, false}));
    EXPECT_EQ(AnswerOf(contractSamples.WaitFor(1).front()), (Answer{9, 1, false}));
    EXPECT_EQ(AnswerOf(vehicleSamples.WaitFor(1).front()), (Answer{10, 1, false}));

    // The vehicle certificate comes first because it is answered only while no sequence runs;
    // after moSub1 it would be a sequence error. The other three follow in chain order, since each
    // answer moves the machine to the step the next one needs.
    EXPECT_EQ(AnswerOf(GetWithin(proxy.vehicleCertificates.Get())), (Answer{10, 0, true}));
    EXPECT_EQ(AnswerOf(GetWithin(proxy.moSub1CaCertificates.Get())), (Answer{7, 0, true}));
    EXPECT_EQ(AnswerOf(GetWithin(proxy.moSub2CaCertificates.Get())), (Answer{8, 0, true}));
    EXPECT_EQ(AnswerOf(GetWithin(proxy.contractCertificates.Get())), (Answer{9, 0, true}));
    EXPECT_EQ(handler->contractsMarkedSent, 1);
    // A notification would have arrived by the time a further round trip has.
    GetWithin(proxy.vehicleCertificates.Get());
    EXPECT_EQ(moSub1Samples.Samples().size(), 1u);
    EXPECT_EQ(moSub2Samples.Samples().size(), 1u);
    EXPECT_EQ(contractSamples.Samples().size(), 1u);
    EXPECT_EQ(vehicleSamples.Samples().size(), 1u);
}

}  // namespace
