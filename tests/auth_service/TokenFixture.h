#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/CAuthenticationTimerSubject.h"
#include "certificate_handler/CContractsCertificatesHandler.h"
#include "tests/auth_service/AuthServiceHarness.h"
#include "tests/auth_service/FakeStateMachinePnC.h"
#include "tests/auth_service/StateMachineSteps.h"
#include "tests/certificate_handler/ActionTest.h"

namespace pnc::auth_test {

// A fresh SoftHSM2 token read through the real contract certificate handler
// at a fixed authentic time inside the test PKI's validity, the real
// authentication state machine and timer subject (its timeout shortened),
// both observing the timer as the process wires them, a fake PnC state
// machine, and a PlugAndChargeAuth skeleton with placeholder values (its
// proxies wait `replyTimeout` for a reply). Seed the
// token, then StartHandler(), then build the fields and Offer().
class Token_fixture : public action_test::ActionTest {
protected:
    using Handler = pnc_service::pnc_contr_certif::CContractsCertificatesHandler;

    explicit Token_fixture(std::chrono::milliseconds timeout = std::chrono::seconds(30),
                           const std::vector<std::string>& otherServices = {}, const std::string& topLevel = "",
                           std::chrono::milliseconds replyTimeout = kAuthReplyTimeout)
        : timer(std::make_shared<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject>(timeout)),
          machine(std::make_shared<test::SMA>(timer)),
          service(otherServices, topLevel, replyTimeout) {}
    // The timer holds both observers without owning them.
    ~Token_fixture() override { timer->EndAllStuff(); }

    void StartHandler() {
        handler = std::make_shared<Handler>(journaling_wrapper, credential_store, timer);
        machine->RegisterObserver();
        handler->RegisterObserver();
    }

    test::Step StepNow() const { return machine->GetSMAuthenticationStepStatus(); }

    std::shared_ptr<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject> timer;
    std::shared_ptr<test::SMA> machine;
    std::shared_ptr<Handler> handler;
    std::shared_ptr<FakeStateMachinePnC> pnc = std::make_shared<FakeStateMachinePnC>();
    Auth_service service;
};

}  // namespace pnc::auth_test
