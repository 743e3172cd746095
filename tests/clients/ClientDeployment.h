#pragma once

#include <chrono>
#include <string>

#include "generated/authentictime/AuthenticTime.h"
#include "generated/immobilizer/Immobilizer.h"
#include "generated/plugandchargetreladapter/PlugAndChargeTrelAdapter.h"
#include "tests/platform/com/TestDeployment.h"

namespace pnc::clients_test {

// The layer completes every call within this time when the peer does not answer.
constexpr std::chrono::milliseconds kReplyTimeout{1000};

// A scratch deployment of the consumed services for this test process (its
// own socket folder), with a short reply timeout and quick discovery. The
// Immobilizer has a second instance, which only the frame tests offer.
inline void WriteClientDeployment() {
    using pnc::test_service::Test_deployment;
    const int timeout = static_cast<int>(kReplyTimeout.count());
    Test_deployment::Write(
        {Test_deployment::Service(orvel::services::authentictime::AuthenticTime::service_name, "1", 25347,
                                  "unix:authentictime.sock", timeout),
         Test_deployment::Service(orvel::services::immobilizer::Immobilizer::service_name, "1", 25348,
                                  "unix:immobilizer.sock", timeout),
         Test_deployment::Service(orvel::services::immobilizer::Immobilizer::service_name, "2", 25348,
                                  "unix:immobilizer-2.sock", timeout),
         Test_deployment::Service(orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter::service_name,
                                  "1", 25346, "unix:plugandchargetreladapter.sock", timeout)},
        "\"discovery_interval_ms\":20");
}

}  // namespace pnc::clients_test
