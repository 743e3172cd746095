/*
 * Keeps the latest status of one DTC and sends it as a test result, both when SetDTCStatus brings
 * a new one and when the monitor asks through its callback. Both paths meet in DetectedTestLocked,
 * under the mutex that guards the status, the data flag and the monitor pointer. A status set
 * while there is no monitor is kept for a later test.
 */
#include "diagnostics/DtcEvent.h"

#include "platform/log/Logging.h"

namespace pnc::diag::dtc {

using pnc_diag_utilities::TestResult;

DtcEvent::DtcEvent(const DtcDescription& description)
    : m_description(description), m_logger(ara::log::CreateLogger("PNC", "PNC Diag DTC")) {
    DiagnositcMonitorInit();
}

DtcEvent::~DtcEvent() {
    m_logger.LogInfo() << "~" << m_description.className;
    ExchangeMonitor(nullptr);
}

void DtcEvent::DiagnositcMonitorInit() {
    ExchangeMonitor(std::make_unique<DiagnosticMonitor>(
        nuva::com::runtime::Instance_id(m_description.instanceSpecifier), [this] { return DetectedTest(); }));
}

void DtcEvent::SetDiagMonitorReference(std::unique_ptr<DiagnosticMonitor> monitor) {
    ExchangeMonitor(std::move(monitor));
}

std::unique_ptr<DtcEvent::DiagnosticMonitor> DtcEvent::ExchangeMonitor(std::unique_ptr<DiagnosticMonitor> monitor) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitor.swap(monitor);
    // The previous monitor leaves with the return value and so dies after the lock is released.
    // Its destructor waits for InitMonitor calls, which need this mutex in DetectedTest;
    // destroying it under the lock could deadlock.
    return monitor;
}

void DtcEvent::DiagnosticMonitor_OfferService_Dtc() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_monitor) {
        m_logger.LogInfo() << m_description.noMonitorText;
        return;
    }
    m_monitor->DiagnosticMonitor_OfferService();
}

void DtcEvent::SetDTCStatus(DTC_STATUS status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dtcStatus = status;
    m_dataCollected = true;
    DetectedTestLocked();
}

bool DtcEvent::DetectedTest() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return DetectedTestLocked();
}

// Expects m_mutex to be held, and returns true only after handing a result to the monitor.
bool DtcEvent::DetectedTestLocked() {
    m_logger.LogInfo() << m_description.entryText;
    if (!m_dataCollected) {
        if (m_description.noDataText != nullptr) {
            m_logger.LogInfo() << m_description.noDataText;
        }
        return false;
    }
    if (!m_monitor) {
        m_logger.LogInfo() << m_description.noMonitorText;
        return false;
    }
    const bool failed = m_dtcStatus == DTC_STATUS::DTC_FAILED;
    if (m_description.failedText != nullptr) {
        m_logger.LogInfo() << (failed ? m_description.failedText : m_description.passedText);
    }
    m_monitor->SetTestResult(failed ? TestResult::TEST_FAILED : TestResult::TEST_PASSED);
    return true;
}

}  // namespace pnc::diag::dtc
