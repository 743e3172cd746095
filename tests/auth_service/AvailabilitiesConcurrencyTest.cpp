#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "auth_service/CField_availabilities.h"
#include "tests/auth_service/AuthServiceHarness.h"
#include "tests/auth_service/FakeStateMachinePnC.h"
#include "tests/auth_service/StateMachineSteps.h"

namespace {

using namespace pnc::auth_test;
using namespace std::chrono_literals;
using pnc::pnc_service::pnc_auth::CField_availabilities;
using pnc::test::BoundedThread;
using Availability = FakeStateMachinePnC::Availability;
using Activation = FakeStateMachinePnC::Activation;

// The field on an offered skeleton, following a fake state machine, and a proxy of the service.
class AvailabilitiesConcurrency : public testing::Test {
protected:
    proxy::PlugAndChargeAuthProxy& Offer() {
        field->SetStateMachinePnc_Ref(pnc);
        field->Update();
        return service.Offer();
    }

    Auth_service service;
    std::shared_ptr<pnc::test::SMA> machine = std::make_shared<pnc::test::SMA>(nullptr);
    std::shared_ptr<FakeStateMachinePnC> pnc = std::make_shared<FakeStateMachinePnC>();
    std::shared_ptr<CField_availabilities> field =
        std::make_shared<CField_availabilities>(service.skeleton.availabilities, machine, nullptr);
    proxy::PlugAndChargeAuthProxy& proxy = Offer();
};

// The state machine reports changes from two threads while Gets run: every answer is a whole value.
TEST_F(AvailabilitiesConcurrency, ChangesFromTwoThreadsWhileGetsRun) {
    constexpr int kRounds = 200;
    const auto reporter = [&](Availability availability, Activation activation) {
        return [&, availability, activation] {
            for (int round = 0; round < kRounds; ++round) {
                pnc->Change(round % 2 == 0 ? availability : Availability::ESMPncAvailabilityTypeAtrb_avail_none,
                            activation);
            }
        };
    };
    BoundedThread first(
        reporter(Availability::ESMPncAvailabilityTypeAtrb_avail_private, Activation::ESMPncActivationTypeAtrb_active));
    BoundedThread second(reporter(Availability::ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate,
                                  Activation::ESMPncActivationTypeAtrb_inactivePrivacy));
    std::atomic<int> whole{0};
    BoundedThread getter([&] {
        for (int round = 0; round < kRounds; ++round) {
            const auto value = GetWithin(proxy.availabilities.Get());
            if (value.size() == 1 && value.front().pncAvailability && value.front().pncActivationType &&
                static_cast<int>(*value.front().pncAvailability) <= 2 &&
                static_cast<int>(*value.front().pncActivationType) <= 2) {
                ++whole;
            }
        }
    });
    first.Join(30s);
    second.Join(30s);
    getter.Join(30s);
    EXPECT_EQ(whole, kRounds);
}

// The state machine moves on between the get handler's read of the attributes and its rebuild of the
// value: the subscribers' last value is still the state machine's current one.
TEST_F(AvailabilitiesConcurrency, AChangeBetweenTheReadAndTheRebuildIsPublishedLast) {
    Subscriber<decltype(proxy.availabilities)> subscriber(proxy.availabilities);
    ASSERT_EQ(subscriber.WaitFor(1).size(), 1u);

    std::atomic<bool> changed{false};
    std::unique_ptr<BoundedThread> change;
    pnc->AfterNextRead([&] {
        change = std::make_unique<BoundedThread>([&] {
            pnc->Change(Availability::ESMPncAvailabilityTypeAtrb_avail_private,
                        Activation::ESMPncActivationTypeAtrb_active);
            changed = true;
        });
        // Long enough for the change to be published unless the rebuild keeps it waiting.
        pnc::test::Eventually([&] { return changed.load(); }, 300ms);
    });
    GetWithin(proxy.availabilities.Get());
    change->Join(10s);

    const auto samples = subscriber.WaitFor(3);
    ASSERT_EQ(samples.size(), 3u) << "the first value, the get's and the change's";
    ASSERT_EQ(samples.back().size(), 1u);
    EXPECT_EQ(samples.back().front().pncAvailability, DT_PlugAndChargeAuth_availabilities_pncAvailability::avail_private);
    EXPECT_EQ(samples.back().front().pncActivationType, DT_PlugAndChargeAuth_availabilities_pncActivationType::active);
}

}  // namespace
