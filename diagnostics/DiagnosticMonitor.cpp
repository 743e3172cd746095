/*
 * Carries test results out to the event manager and its requests for a test back to the owner.
 * InitMonitor runs the callback, which may itself call SetTestResult, and every result leaves
 * through SendMonitorAction. The skeleton is created in parallel mode, so the callback can run on
 * several threads at once and must do its own locking.
 */
#include "diagnostics/DiagnosticMonitor.h"

#include "platform/com/future/Promise.h"
#include "platform/log/Logging.h"

namespace pnc::diag::diag_monitor {

namespace {
constexpr rin::dm::types::MonitorActionType kPassed = 0;
constexpr rin::dm::types::MonitorActionType kFailed = 1;
}  // namespace

DiagnosticMonitor::DiagnosticMonitor(nuva::com::runtime::Instance_id instance, std::function<bool()> testCallback)
    : DiagnosticMonitorSkeleton(instance, rin::com::cpp_binding::Method_call_processing_mode::parallel),
      m_testCallback(std::move(testCallback)),
      m_instance(instance.ToString()),
      m_logger(ara::log::CreateLogger("PNC", "PNC DiagMonitor")) {}

DiagnosticMonitor::~DiagnosticMonitor() {
    // Calls in flight still use the callback and the logger, so they must end while these members
    // exist; the base class destructor would run too late.
    StopOfferService();
    m_logger.LogInfo() << "~DiagnosticMonitor";
}

void DiagnosticMonitor::DiagnosticMonitor_OfferService() { OfferService(); }

nuva::com::Future<void> DiagnosticMonitor::InitMonitor(rin::dm::types::InitMonitorReasonType reason) {
    m_logger.LogInfo() << "[DIAG]DiagnosticMonitor::InitMonitor: DTC:" << m_instance << " reason: "
                       << static_cast<unsigned>(reason);
    nuva::com::Promise<void> promise;
    promise.set_value();
    if (m_testCallback) {
        // The returned bool is dropped, so the caller gets the same reply whether or not a result
        // was sent.
        m_testCallback();
    }
    return promise.get_future();
}

void DiagnosticMonitor::SetTestResult(pnc_diag_utilities::TestResult result) {
    const bool passed = result == pnc_diag_utilities::TestResult::TEST_PASSED;
    SendMonitorAction(passed ? kPassed : kFailed);
    m_logger.LogInfo() << "[DIAG]DiagnosticMonitor::SetTestResult: DTC:" << m_instance
                       << (passed ? " PASSED" : " FAILED");
}

void DiagnosticMonitor::SendMonitorAction(rin::dm::types::MonitorActionType action) {
    m_logger.LogInfo() << "[DIAG]DiagnosticMonitor::SendMonitorAction";
    MonitorAction.Send(action);
}

}  // namespace pnc::diag::diag_monitor
