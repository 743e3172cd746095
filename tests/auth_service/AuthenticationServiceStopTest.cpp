// The provider's stop while a signChallenges worker pushes to a real adapter
// client, with pnc-someip playing the adapter.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "auth_service/CPnCAuthenticationService.h"
#include "tests/auth_service/AdapterFixture.h"

namespace {

using namespace pnc::auth_test;
using namespace std::chrono_literals;
using pnc::pnc_service::pnc_auth::CPnCAuthenticationService;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
using pnc::someip_tool_test::Tool_process;

// Both strings are compared with whole log lines. kPushed is only the front part: the tests append
// the outcome word, SUCCESSFULLY or FAILED.
const std::string kStoppedLine = "CPnCAuthenticationService - Working process STOPPED!";
const std::string kPushed = "CField_signChallenges::FieldSetterHandle() SingChallenge process report -> data sent: ";

class AuthenticationServiceStop : public Adapter_fixture {
protected:
    AuthenticationServiceStop() : Adapter_fixture("\"discovery_interval_ms\":20") {}

    // The provider wired as the component manager wires it, initialised and offered, and the adapter found.
    std::unique_ptr<Tool_process> Start(const std::vector<std::string>& adapterOptions) {
        token.SeedVehicle(0);
        StartHandler();
        client->InitComponentsFactory();
        client->Run();
        // StartAdapter waits for the log line that says the client's signChallenges observer is
        // valid, so the client has to be running before this call. On return the provider has an
        // adapter to push to.
        auto adapter = StartAdapter(adapterOptions);
        PNC_ELEMENT_TYPE machineKind = PNC_ELEMENT_TYPE::E_PNC_ET_StateMachineAuthentication;
        PNC_ELEMENT_TYPE handlerKind = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
        PNC_COMPONENT_TYPE pncKind = PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC;
        PNC_COMPONENT_TYPE clientKind = PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient;
        provider->SetElementRef(machineKind, machine);
        provider->SetElementRef(handlerKind, handler);
        provider->SetComponentRef(pncKind, pnc);
        provider->SetComponentRef(clientKind, client);
        // The references come first because the init builds the fields on them, and Run can offer
        // only after an init that succeeded.
        provider->InitComponentsFactory();
        provider->Run();
        return adapter;
    }

    // Sets one challenge of 32 bytes and waits up to kBound (10 s) for the setter's reply, not for
    // the push. The proxy is local, so it is gone before a test calls Stop().
    void SetChallenge() {
        DT_signChallenges_struct challenge;
        challenge.signatureType = DT_PlugAndChargeAuth_signChallenges_signatureType::privateSignature;
        challenge.data = std::vector<std::uint8_t>(32, 0x33);
        proxy::PlugAndChargeAuthProxy proxy(AuthServiceHandle());
        GetWithin(proxy.signChallenges.Set({challenge}));
    }

    // The fixture's own skeleton is never offered: the provider is the skeleton of the service here.
    std::unique_ptr<CPnCAuthenticationService> provider = std::make_unique<CPnCAuthenticationService>();
};

TEST_F(AuthenticationServiceStop, StopReturnsAfterThePushOfTheRunningWorker) {
    auto adapter = Start({"--delay-ms", "300"});
    SetChallenge();
    // Without this line the stop could come before the push has reached the adapter, and the order
    // checked below would prove nothing.
    ASSERT_TRUE(adapter->ReadLine().has_value()) << "the worker is in its push";
    provider->Stop();
    std::vector<std::string> order;
    for (const auto& line : capture.Lines()) {
        // Only these two lines count, so one that is missing, repeated or out of order fails the
        // comparison.
        if (line.text == kPushed + "SUCCESSFULLY" || line.text == kStoppedLine) {
            order.push_back(line.text);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{kPushed + "SUCCESSFULLY", kStoppedLine}));
}

TEST_F(AuthenticationServiceStop, StopWithASilentAdapterIsBoundedByTheReplyTimeout) {
    auto adapter = Start({"--answer", "never"});
    SetChallenge();
    ASSERT_TRUE(adapter->ReadLine().has_value());
    // The clock starts with the push already at the adapter, so no more than the 1000 ms reply
    // timeout is left to wait. With 1 s of slack, Stop() has to return within 2 s.
    const auto start = std::chrono::steady_clock::now();
    provider->Stop();
    EXPECT_LE(std::chrono::steady_clock::now() - start, kReplyTimeout + 1s);
    EXPECT_TRUE(capture.Contains(kPushed + "FAILED"));
    EXPECT_TRUE(capture.Contains(kStoppedLine));
}

}  // namespace
