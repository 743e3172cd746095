#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CommonInfoDispatcher.h"
#include "common/PncElementType.h"
#include "pnc_state/CStateMachinePnC.h"
#include "tests/certificate_handler/ContractsCertificatesHandlerTest.h"
#include "tests/certificate_handler/TokenListing.h"
#include "tests/pnc_state/StateMachineFakes.h"

namespace pnc::action_test {
namespace {

using pnc::pnc_service::pnc_sm_pnc::CStateMachinePnC;
using provisioning::PkiRole;
using State = CStateMachinePnC::ESMPncStateType;
using Strings = std::vector<std::string>;

const std::string kSucceeded = "CContractsCertificatesHandler::FactoryResetData - SUCCESSFULLY";
const std::string kFailed = "CContractsCertificatesHandler::FactoryResetData - FAILED";
const std::string kRevoked = "CCH ACTION: Revocation Data error type:ACT_ERROR_REVOCATION_DATA::ACT_NO_ERROR";
const std::string kRecomputed = "CStateMachinePnC::TriggerFactoryResetEvent call";

// The real handler on a fresh token with everything a ready feature needs,
// at a fixed authentic time, privacy off.
class FactoryResetTest : public ContractsCertificatesHandlerTest {
protected:
    FactoryResetTest() {
        privacy->SetPrivacy(false);
        pnc::pnc_common::info_dispatcher::CommonInfoDispatcher::instance().AddInfo(
            pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode, privacy);
        SeedRoots();
        token.SeedContract(0);
    }

    // The state machine as the component manager wires and starts it.
    std::shared_ptr<CStateMachinePnC> WiredStateMachine(const std::shared_ptr<Handler>& handler) const {
        auto machine = std::make_shared<CStateMachinePnC>();
        auto kind = pnc::pnc_utilities::PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
        machine->SetElementRef(kind, handler);
        machine->InitComponentsFactory();
        machine->Run();
        return machine;
    }

    Strings Listed(const std::string& kind) const { return ListedLabels(Pkcs11ToolObjects(token), kind, "5_"); }

    std::shared_ptr<pnc::test::FakePrivacyProvider> privacy = std::make_shared<pnc::test::FakePrivacyProvider>();
    // What the reset made of the credentials, as its answer tells.
    bool factoryState = false;
};

TEST_F(FactoryResetTest, RemovesContractsAndVehicleDataAndTheStateMachineFollows) {
    token.SeedVehicle(0);
    const auto handler = MakeHandler();
    const auto machine = WiredStateMachine(handler);
    ASSERT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_Ready_and_Active);

    EXPECT_TRUE(handler->FactoryResetData({}, factoryState));
    EXPECT_TRUE(factoryState);
    EXPECT_TRUE(capture.Contains(kSucceeded));
    EXPECT_EQ(capture.Count(kRevoked), 2u);
    EXPECT_EQ(Listed("Certificate"), (Strings{"5_11", "5_21"})) << "only the root CAs stay";
    EXPECT_EQ(Listed("Private Key"), Strings{});
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_NotReady);
}

TEST_F(FactoryResetTest, WithoutTheStateMachinesRoutineBothRevocationsRunAndItFails) {
    token.SeedVehicle(0);
    const auto handler = MakeHandler();
    EXPECT_FALSE(handler->FactoryResetData({}, factoryState));
    EXPECT_TRUE(factoryState) << "the credentials are gone all the same";
    EXPECT_EQ(capture.Count(kRevoked), 2u);
    EXPECT_TRUE(capture.Contains(kFailed));
    EXPECT_EQ(Listed("Private Key"), Strings{});
}

// A failed step no longer leaves the state machine reporting a state built
// on credentials that are gone: it is told in every case. A contract
// revocation the token stops once it has removed some certificates stands:
// the reset goes on with the vehicle data, and what the token kept waits for
// the reset's completion (its record; none is kept without records).
TEST_F(FactoryResetTest, AContractRevocationTheTokenStopsHalfwayStandsAndTheVehicleDataGoToo) {
    token.SeedVehicle(0);
    token.AddUndeletableCertificate("5_51", token.Pki().Certificate(PkiRole::Contract));
    const auto handler = MakeHandler();
    const auto machine = WiredStateMachine(handler);
    ASSERT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_Ready_and_Active);

    EXPECT_TRUE(handler->FactoryResetData({}, factoryState));
    EXPECT_TRUE(factoryState);
    EXPECT_TRUE(capture.Contains(kSucceeded));
    EXPECT_EQ(capture.Count(kRevoked), 2u);
    EXPECT_TRUE(capture.Contains(kRecomputed));
    EXPECT_EQ(Listed("Certificate"), (Strings{"5_11", "5_21", "5_51"}));
    EXPECT_EQ(Listed("Private Key"), Strings{"5_60"}) << "the certificates' list stopped the contracts' removal";
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_NotReady);
}

TEST_F(FactoryResetTest, AFailedVehicleRevocationStillTellsTheStateMachine) {
    token.AddUndeletableCertificate("5_70", token.Pki().Certificate(PkiRole::Vehicle));
    token.AddPrivateKey("5_80", token.Pki().Key(PkiRole::Vehicle));
    const auto handler = MakeHandler();
    const auto machine = WiredStateMachine(handler);
    ASSERT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_Ready_and_Active);

    EXPECT_FALSE(handler->FactoryResetData({}, factoryState));
    EXPECT_FALSE(factoryState);
    EXPECT_TRUE(capture.Contains(kFailed));
    EXPECT_EQ(capture.Count(kRevoked), 1u);
    EXPECT_TRUE(capture.Contains(kRecomputed));
    EXPECT_EQ(Listed("Certificate"), (Strings{"5_11", "5_21", "5_70"}));
    EXPECT_EQ(Listed("Private Key"), Strings{"5_80"});
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_Enabled) << "its contract is gone";
}

}  // namespace
}  // namespace pnc::action_test
