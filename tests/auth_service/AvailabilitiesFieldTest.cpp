/*
 * Checks the availabilities field from the service's client side while a fake state machine
 * supplies the two attributes. The tests that use a proxy first hand over the state machine, or
 * leave it out, then call Update and only then Offer, so a value is in place when the service
 * appears. From there a value reaches the client in two ways: as the answer to a Get, or as a
 * sample to a Subscriber. The log capture tells which path the field took where the value alone
 * would not show it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "auth_service/CField_availabilities.h"
#include "tests/auth_service/AuthServiceHarness.h"
#include "tests/auth_service/FakeStateMachinePnC.h"
#include "tests/auth_service/StateMachineSteps.h"

namespace {

using namespace pnc::auth_test;
using pnc::pnc_service::pnc_auth::CField_availabilities;
using pnc::test::EnterStep;
using pnc::test::SMA;
using pnc::test::Step;
using Availability = FakeStateMachinePnC::Availability;
using Activation = FakeStateMachinePnC::Activation;
using Value = PlugAndChargeAuth::availabilities::FieldType;

// Builds the one-element value a Get should answer from the raw enum numbers. Availability 0, 1
// and 2 is none, private, and public and private; activation 0, 1 and 2 is active, inactive and
// inactivePrivacy. ValueOf(1, 0) is therefore private and active.
Value ValueOf(int availability, int activation) {
    DT_availabilities_struct element;
    element.pncAvailability = static_cast<DT_PlugAndChargeAuth_availabilities_pncAvailability>(availability);
    element.pncActivationType = static_cast<DT_PlugAndChargeAuth_availabilities_pncActivationType>(activation);
    return {element};
}

struct Availabilities : testing::Test {
    Auth_service service;
    std::shared_ptr<SMA> machine = std::make_shared<SMA>(nullptr);
    std::shared_ptr<FakeStateMachinePnC> pnc = std::make_shared<FakeStateMachinePnC>();
    // Built from the skeleton and the machine, so it must stay declared after both. Holding it by
    // pointer lets a test destroy the field before the fixture ends.
    std::shared_ptr<CField_availabilities> field =
        std::make_shared<CField_availabilities>(service.skeleton.availabilities, machine, nullptr);

    Value Get() { return GetWithin(service.Proxy().availabilities.Get()); }
};

TEST_F(Availabilities, BeforeTheStateMachineIsHandedOverNoneAndInactive) {
    ara::log::CaptureSink capture;
    field->Update();
    service.Offer();
    // Without a state machine there are no attributes to read, yet the answer is still one
    // complete element, not an empty value.
    EXPECT_EQ(Get(), ValueOf(0, 1));
    EXPECT_TRUE(
        capture.Contains("CField_availabilities::FillData_availabilities() subscribers was not notified yet - "
                         "some components are not yet initialized..."));
}

TEST_F(Availabilities, GetAnswersTheAttributesAndPublishesThem) {
    pnc->Change(Availability::ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate,
                Activation::ESMPncActivationTypeAtrb_inactivePrivacy);
    field->SetStateMachinePnc_Ref(pnc);
    field->Update();
    auto& proxy = service.Offer();
    Subscriber<decltype(proxy.availabilities)> subscriber(proxy.availabilities);
    EXPECT_EQ(subscriber.WaitFor(1).front(), ValueOf(2, 2)) << "the first value came with the offer";
    // Opened only now, so the lines checked below come from the Get and not from the earlier
    // Update.
    ara::log::CaptureSink capture;
    EXPECT_EQ(Get(), ValueOf(2, 2));
    EXPECT_EQ(subscriber.WaitFor(2).size(), 2u) << "the Get published the value again";
    EXPECT_TRUE(
        capture.Contains("CField_availabilities::FillData_availabilities() availabilities_struct.pncAvailability = "
                         "avail_publicAndPrivate"));
    EXPECT_TRUE(capture.Contains(
        "CField_availabilities::FillData_availabilities() availabilities_struct.pncActivationType = inactivePrivacy"));
    EXPECT_TRUE(
        capture.Contains("CField_availabilities::FillData_availabilities() - subscribers was notified correctly!"));
}

TEST_F(Availabilities, AChangeIsPublishedWithoutARequest) {
    pnc->Change(Availability::ESMPncAvailabilityTypeAtrb_avail_private, Activation::ESMPncActivationTypeAtrb_inactive);
    field->SetStateMachinePnc_Ref(pnc);
    field->Update();
    auto& proxy = service.Offer();
    Subscriber<decltype(proxy.availabilities)> subscriber(proxy.availabilities);
    // Taking the first sample before the change matters: a subscription that began with the
    // changed value would never see a second sample.
    ASSERT_EQ(subscriber.WaitFor(1).back(), ValueOf(1, 1));
    pnc->Change(Availability::ESMPncAvailabilityTypeAtrb_avail_private, Activation::ESMPncActivationTypeAtrb_active);
    EXPECT_EQ(subscriber.WaitFor(2).back(), ValueOf(1, 0));
}

TEST_F(Availabilities, AnEmptyStateMachineKeepsTheEarlierOne) {
    pnc->Change(Availability::ESMPncAvailabilityTypeAtrb_avail_private, Activation::ESMPncActivationTypeAtrb_active);
    field->SetStateMachinePnc_Ref(pnc);
    ara::log::CaptureSink capture;
    field->SetStateMachinePnc_Ref(nullptr);
    EXPECT_TRUE(capture.Contains("CField_availabilities::SetStateMachinePnc_Ref() warning: sm_pnc is still NULL ..."));
    // The null neither dropped the callback registered first nor added another.
    EXPECT_EQ(pnc->CallbackCount(), 1u);
    field->Update();
    service.Offer();
    EXPECT_EQ(Get(), ValueOf(1, 0));
}

TEST_F(Availabilities, AGetDuringASequenceRecordsASequenceError) {
    field->SetStateMachinePnc_Ref(pnc);
    field->Update();
    service.Offer();
    EnterStep(*machine, Step::ESMAuthStep_expect_moSub2CaCertificates);
    ara::log::CaptureSink capture;
    // The sequence error moves the step but does not spoil the answer.
    EXPECT_EQ(Get(), ValueOf(0, 1));
    EXPECT_EQ(ReportBlocks(capture), 1u);
    EXPECT_TRUE(capture.Contains(
        "*** Server - Event type to processed = ESMAuthenticationEventType::ESMAuthEvent_sequence_error"));
    EXPECT_EQ(machine->GetSMAuthenticationStepStatus(), Step::ESMAuthStep_contract_chain_started);

    machine->ResetAuthenticationStateMachine();
    // Cleared after the reset, so the count covers just the next Get.
    capture.Clear();
    Get();
    EXPECT_EQ(ReportBlocks(capture), 0u) << "in step 0 the Get is in sequence";
}

TEST_F(Availabilities, AttributesOutsideTheirRangeAreNoneAndInactive) {
    // 7 lies beyond the known values 0 to 2, and the field must not pass it on as it is.
    pnc->Change(static_cast<Availability>(7), static_cast<Activation>(7));
    field->SetStateMachinePnc_Ref(pnc);
    field->Update();
    service.Offer();
    EXPECT_EQ(Get(), ValueOf(0, 1));
}

TEST_F(Availabilities, ACallbackAfterTheFieldIsGoneDoesNothing) {
    field->SetStateMachinePnc_Ref(pnc);
    field->Update();
    field.reset();
    pnc->Change(Availability::ESMPncAvailabilityTypeAtrb_avail_private, Activation::ESMPncActivationTypeAtrb_active);
    // The registration outlives the field, so the callback itself has to cope with the field being
    // gone.
    EXPECT_EQ(pnc->CallbackCount(), 1u);
}

}  // namespace
