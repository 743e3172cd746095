#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "clients/CPnCTrelAdapterClient.h"
#include "generated/plugandchargetreladapter/PlugAndChargeTrelAdapter.h"
#include "tests/auth_service/TokenFixture.h"
#include "tests/tools/pnc-someip/Tool_process.h"

namespace pnc::auth_test {

using Adapter = orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter;

// The token fixture under a deployment that also holds PlugAndChargeTrelAdapter with a short reply
// timeout, with the real PlugAndChargeTrelAdapter client and pnc-someip playing the adapter in a process
// of its own. `topLevel` gives the deployment's own settings, `authReplyTimeout` how long a proxy of
// PlugAndChargeAuth waits for its reply.
class Adapter_fixture : public Token_fixture {
protected:
    static constexpr std::chrono::milliseconds kReplyTimeout{1000};

    explicit Adapter_fixture(const std::string& topLevel, std::chrono::milliseconds authReplyTimeout = kAuthReplyTimeout)
        : Token_fixture(std::chrono::seconds(30),
                        {pnc::test_service::Test_deployment::Service(Adapter::service_name, "1", 25346,
                                                                     "unix:plugandchargetreladapter.sock",
                                                                     static_cast<int>(kReplyTimeout.count()))},
                        topLevel, authReplyTimeout) {}

    void TearDown() override { client->Stop(); }

    // The adapter, once the client has found it.
    std::unique_ptr<someip_tool_test::Tool_process> StartAdapter(const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments{"serve", "PlugAndChargeTrelAdapter"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto adapter = std::make_unique<someip_tool_test::Tool_process>(arguments);
        EXPECT_TRUE(adapter->WaitForLine("offered PlugAndChargeTrelAdapter 1"));
        EXPECT_TRUE(test::Eventually(
            [&] { return capture.Contains("CField_signChallenges_k::SetProxyObserver m_proxyObserver is VALID."); }));
        return adapter;
    }

    std::shared_ptr<pnc_service::pnc_trel_adapter::CPnCTrelAdapterClient> client =
        std::make_shared<pnc_service::pnc_trel_adapter::CPnCTrelAdapterClient>();
};

}  // namespace pnc::auth_test
