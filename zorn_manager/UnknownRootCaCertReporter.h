#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "common/UnknownRootReportOutcome.h"
#include "diagnostics/DiagInterface.h"
#include "platform/log/Logger.h"
#include "zorn_manager/CertificateData.h"
#include "zorn_manager/CertificatesResourceInterface.h"

namespace pnc::pnc_service::ucr {

// The reporting of root CA certificates that the charging side could not
// validate: each report the switch "rootCertificateReportUnknownState" allows
// is published in one of ten slots (the same EVSE id overrides its
// certificate, the oldest one gives way to an eleventh), persisted, and
// followed through the clients' reportingState answers with a wait for the
// answer, an idle time before a retry after "failed" and five retries of each
// kind; failed reporting sets the diagnosis causes.
//
// The mutex serialises reports and follow-ups. The wait tasks and the
// transition check never take it, so a holder of the mutex may wait for a
// task. Stop before the certificates go: the destructor stops.
class UnknownRootCaCertReporter {
public:
    static constexpr std::chrono::milliseconds kPendingTimeout{90000};
    static constexpr std::chrono::milliseconds kIdleTime{30000};

    // Restores the stored certificates. Throws what the first wait task's start throws.
    UnknownRootCaCertReporter(std::unique_ptr<CertificatesResourceInterface> resource,
                              pnc::diag::DiagInterface& diagnosis, ara::log::Logger& logger,
                              const std::string& baseUri, std::chrono::milliseconds pendingTimeout = kPendingTimeout,
                              std::chrono::milliseconds idleTime = kIdleTime);
    ~UnknownRootCaCertReporter();
    UnknownRootCaCertReporter(const UnknownRootCaCertReporter&) = delete;
    UnknownRootCaCertReporter& operator=(const UnknownRootCaCertReporter&) = delete;

    // Stored when the switch allows the report and its record was stored
    // before it was published; excluded when the switch discards it; not
    // stored, with nothing published, when its record could not be written or
    // after stop. An element setter's or a thread start's exception leaves it,
    // the mutex released.
    pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME report(const CertificateData& data);
    // The follow-up of an accepted client update of the element with that id.
    void on_reporting_state_change(const std::string& id);
    // Only "pending" may become "failed", "failedTimeoutCuZep" or "successful".
    bool verify_transition(const std::string& from, const std::string& to);
    // No further follow-up, every wait ended, and reports answer false.
    void stop();

private:
    using Certificates = CertificatesResourceInterface::Certificates;
    using UnknownRootCaCertificateObject = CertificateInterface::UnknownRootCaCertificateObject;

    bool should_report(CertificateType type);
    CertificateInterface* get_certificate(const std::string& id) const;
    std::uint8_t find_first_free_slot_id(const Certificates& certificates) const;
    void override_existing_cert(CertificateInterface& certificate, const CertificateData& data,
                                std::int64_t timestamp);
    CertificateInterface& add_new_certificate_within_limit(const CertificateData& data, std::uint8_t slot,
                                                           std::int64_t timestamp);
    CertificateInterface& add_new_certificate_over_limit(std::unique_ptr<CertificateInterface>& oldest,
                                                         const CertificateData& data, std::int64_t timestamp);
    void update_common_cert_fields(CertificateInterface& certificate, const CertificateData& data,
                                   const std::string& reference, std::int64_t timestamp);
    std::shared_ptr<UnknownRootCaCertificateObject> ConvertStringToJson(const std::string& reference,
                                                                        const std::string& name) const;
    // The report's record under the slot's key, written before anything is
    // published, so that a report stays known across a restart once it is
    // accepted; false (logged) when it was not written.
    bool save_to_persistency(std::uint8_t slot, const CertificateData& data, std::int64_t timestamp);
    void set_pending_reporting_state(CertificateInterface& certificate);
    void wait_and_set_diag_on_pending_timeout(std::future<void>& listener);
    void retry_failed(CertificateInterface& certificate);
    bool wait_and_set_pending_state_on_idle_timeout(std::future<void>& listener, CertificateInterface& certificate);
    void retry_failed_timeout_cu_zep(CertificateInterface& certificate);
    void finalize_failed_timeout_cu_zep(CertificateInterface& certificate);
    void remove_certificate(CertificateInterface& certificate);
    void set_all_errors_not_active();
    void set_diagnosis_after_pending_state_timeout();
    void restore_certificates();
    void restore_certificate(std::uint8_t slot, const PersistencyCertificate& record);
    // A stored record that cannot be restored is logged and its key removed.
    void drop_stored_record(const std::string& key, const std::string& reason);
    // A wait task: `wait` with the certificate's listener, on a thread of its
    // own, every exception logged.
    std::future<void> start_wait_task(CertificateInterface& certificate,
                                      std::function<void(std::future<void>& listener)> wait);

    std::mutex m_mutex;
    std::unique_ptr<CertificatesResourceInterface> m_resource;
    pnc::diag::DiagInterface& m_diagnosis;
    ara::log::Logger& m_logger;
    const std::string m_base_uri;
    const std::chrono::milliseconds m_pending_timeout;
    const std::chrono::milliseconds m_idle_time;
    bool m_stopped = false;
};

}  // namespace pnc::pnc_service::ucr
