#pragma once

#include <memory>
#include <mutex>

#include "common/DtcStatus.h"
#include "diagnostics/DiagnosticMonitor.h"
#include "platform/log/Logger.h"

namespace pnc::diag::dtc {

// What tells the fourteen DTC events apart: names, the monitor's instance and
// the log texts. A null text is one the event does not log.
struct DtcDescription {
    const char* className;
    const char* instanceSpecifier;  // the DTC in decimal
    const char* entryText;
    const char* failedText;  // null: neither a failed nor a passed text
    const char* passedText;
    const char* noMonitorText;
    const char* noDataText;
};

// The behaviour that the fourteen DTC events share. An event keeps the last
// status it was given and reports it through its monitor at once and again on
// every InitMonitor of the diagnostic event manager; before the first status
// it reports nothing.
//
// One lock guards the status, the data flag and the monitor, and is held
// while an event stores and reports, so every report carries a status that a
// SetDTCStatus stored. A monitor is never destroyed under that lock: its
// destruction waits for InitMonitor calls in flight, which take the lock.
class DtcEvent {
public:
    using DTC_STATUS = pnc_diag_utilities::DTC_STATUS;
    using DiagnosticMonitor = diag_monitor::DiagnosticMonitor;

    virtual ~DtcEvent();
    DtcEvent(const DtcEvent&) = delete;
    DtcEvent& operator=(const DtcEvent&) = delete;

    // Builds the monitor of the event's instance and makes it the owned one.
    // Throws std::invalid_argument when the instance is not deployed.
    void DiagnositcMonitorInit();
    // Owns `monitor` from now on (empty: none); the one owned before is destroyed.
    void SetDiagMonitorReference(std::unique_ptr<DiagnosticMonitor> monitor);
    // Offers the owned monitor; without one, logs so and offers nothing. Throws
    // std::runtime_error when the offer fails.
    void DiagnosticMonitor_OfferService_Dtc();
    // Stores the status and reports it: DTC_FAILED as failed, any other value as passed.
    void SetDTCStatus(DTC_STATUS status);

protected:
    // Builds the monitor; an exception from it leaves the constructor.
    explicit DtcEvent(const DtcDescription& description);

    // Reports the stored status; false (and nothing sent) before the first
    // status or without a monitor.
    bool DetectedTest();

private:
    bool DetectedTestLocked();
    // Swaps under the lock and hands the previous monitor back for destruction outside it.
    std::unique_ptr<DiagnosticMonitor> ExchangeMonitor(std::unique_ptr<DiagnosticMonitor> monitor);

    const DtcDescription& m_description;
    ara::log::Logger& m_logger;
    std::mutex m_mutex;
    std::unique_ptr<DiagnosticMonitor> m_monitor;
    DTC_STATUS m_dtcStatus = DTC_STATUS::DTC_PASSED;
    bool m_dataCollected = false;
};

// Gives a DTC event class its one process-wide instance.
template <typename Event>
class DtcSingleton : public DtcEvent {
public:
    // Builds the instance on first use; a construction that throws stores
    // nothing, so the next call tries again. Called first by the diagnostics'
    // initialisation, before anything else can reach the events.
    static std::shared_ptr<Event> getInstance() {
        if (!s_instance) {
            s_instance = std::make_shared<Event>();
        }
        return s_instance;
    }
    // Drops the class-wide pointer; the instance goes with its last holder.
    static void ReleaseInstance() { s_instance.reset(); }

protected:
    using DtcEvent::DtcEvent;

private:
    static inline std::shared_ptr<Event> s_instance;
};

}  // namespace pnc::diag::dtc
