#pragma once

#include <memory>

#include "app/CAuthenticationTimerSubject.h"
#include "certificate_handler/CContractsCertificatesHandler.h"
#include "tests/certificate_handler/ActionTest.h"

namespace pnc::action_test {

// The real handler over the action tests' token, wrapper and store, with an
// authentication timer subject of its own.
class ContractsCertificatesHandlerTest : public ActionTest {
protected:
    using Handler = pnc_service::pnc_contr_certif::CContractsCertificatesHandler;

    // Built as the composition root builds it, observing the timer; without
    // records the factory reset is not recorded.
    std::shared_ptr<Handler> MakeHandler(const Handler::ChangeRecords& records = nullptr) {
        auto handler = std::make_shared<Handler>(journaling_wrapper, credential_store, timer, records);
        handler->RegisterObserver();
        return handler;
    }
    // The root CA slots' certificates of one environment seeded, each its own.
    void SeedRoots() const {
        SeedDistinctRoot(true, 0);
        SeedDistinctRoot(false, 0);
    }

    std::shared_ptr<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject> timer =
        std::make_shared<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject>();
};

}  // namespace pnc::action_test
