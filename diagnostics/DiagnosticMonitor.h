#pragma once

#include <functional>
#include <string>

#include "common/TestResult.h"
#include "platform/com/diagnostics/DiagnosticMonitorSkeleton.h"
#include "platform/log/Logger.h"

namespace pnc::diag::diag_monitor {

// The system's side of one DTC at the diagnostic event manager: offers the
// monitor service for the DTC's instance, answers InitMonitor by running the
// owner's test callback before it replies, and sends test results as
// MonitorAction events (0 passed, 1 failed). It decides nothing itself and
// takes no lock: after construction its members are only read.
class DiagnosticMonitor : public rin::dm::dem::skeleton::DiagnosticMonitorSkeleton {
public:
    // Does not offer. Throws std::invalid_argument when the instance is not deployed.
    DiagnosticMonitor(nuva::com::runtime::Instance_id instance, std::function<bool()> testCallback);
    // Stops the offer (waiting for InitMonitor calls in flight) before anything else goes.
    ~DiagnosticMonitor() override;

    nuva::com::Future<void> InitMonitor(rin::dm::types::InitMonitorReasonType reason) override;

    // Throws std::runtime_error when the offer checks fail or the endpoint cannot be listened at.
    void DiagnosticMonitor_OfferService();
    // TEST_PASSED sends passed; every other value sends failed.
    void SetTestResult(pnc_diag_utilities::TestResult result);
    void SendMonitorAction(rin::dm::types::MonitorActionType action);

private:
    std::function<bool()> m_testCallback;
    std::string m_instance;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::diag::diag_monitor
