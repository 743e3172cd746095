#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <boost/any.hpp>

#include "pnc_state/PrivacyModeMediator.h"
#include "tests/common/BoundedThread.h"
#include "tests/pnc_state/PrivacyFakes.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_service::pnc_privacy_mode_mdt::PrivacyModeMediator;
using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::test::BoundedThread;
using pnc::test::Eventually;
using pnc::test::FakePrivacysetupClient;
using pnc::test::RecordingPrivacyObserver;
using pnc::test::WireMediator;

// The client delivers from its own thread while holding its lock, racing
// Run's decision and the end of a 1 ms interval; whoever comes first, the
// client's mode becomes the mode. A lock cycle would leave a join hanging,
// which the bounded joins turn into a failure.
TEST(PrivacyModeMediatorConcurrency, ClientDeliveryRacesTheStartUpAndTheExpiry) {
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const bool client_mode = round % 2 == 0;
        const auto client = std::make_shared<FakePrivacysetupClient>();
        const auto observer = std::make_shared<RecordingPrivacyObserver>();
        PrivacyModeMediator mediator(1ms);
        WireMediator(mediator, client, !client_mode, observer);

        BoundedThread delivery([&] { client->Deliver(client_mode, true); });
        BoundedThread reader([&] {
            boost::any out;
            mediator.GetInfo(out, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode);
        });
        mediator.Run();
        delivery.Join(10s);
        reader.Join(10s);
        // A delivery refused while Run decided counts at the expiry.
        EXPECT_TRUE(Eventually([&] {
            boost::any out;
            mediator.GetInfo(out, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode);
            return boost::any_cast<bool>(out) == client_mode;
        }));
        BoundedThread stopper([&] { mediator.Stop(); });
        stopper.Join(10s);
        const auto told = observer->journal.Entries();
        if (!told.empty()) {
            EXPECT_EQ(told.back(), client_mode ? "1" : "0");
        }
    }
}

}  // namespace
