/*
 * Keeps up to ten unknown root certificates as elements that a client works through, each with a
 * CDN container and a stored record under its slot's key. A report is stored first, then shown as
 * a pending element with a wait task that raises a fault if no answer comes in time. The client's
 * state change passes verify_transition, and on_reporting_state_change then retries or removes the
 * certificate. The constructor restores the stored records. m_mutex guards the list against
 * reports, state changes and stop running at once; the wait tasks do not lock it themselves.
 */
#include "zorn_manager/UnknownRootCaCertReporter.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <stdexcept>

#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::ucr {
namespace {

using ERROR_STATUS = pnc::diag::DiagInterface::ERROR_STATUS;
using pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME;

// Limits both the number of elements and the slot numbers, which run from 0 to 9.
constexpr std::size_t kReportSlots = 10;
// Compared with <= against a counter that is raised per retry: from 0, the values 0 to 4 pass, so
// five retries run and the sixth failure removes the certificate.
constexpr std::uint8_t kMaxRetryCounter = 4;
const char* const kSwitchControl = "rootCertificateReportUnknownState";
const char* const kReferenceName = "unknownRootCaCertificates";

// Slot 3 gives "UCR_SLOT_3". A slot of 10 or more gives an empty key, which save_to_persistency
// refuses. Records are found again by these names at start, so changing them would orphan what is
// stored.
std::string SlotKey(std::uint8_t slot) { return slot < kReportSlots ? "UCR_SLOT_" + std::to_string(slot) : ""; }

// These texts go into the stored record as well as the element, and restore_certificates drops a
// record that holds any other text.
const char* TypeText(CertificateType type) { return type == CertificateType::V2G_ROOT ? "v2gRoot" : "peRoot"; }

// The Uuid of the text; the nil Uuid for a text that is none, since the
// reporter does not examine what the store gives.
ara::rest::Uuid UuidOf(const std::string& text) {
    try {
        return ara::rest::Uuid::FromString(text);
    } catch (const std::invalid_argument&) {
        return ara::rest::Uuid();
    }
}

}  // namespace

UnknownRootCaCertReporter::UnknownRootCaCertReporter(std::unique_ptr<CertificatesResourceInterface> resource,
                                                     pnc::diag::DiagInterface& diagnosis, ara::log::Logger& logger,
                                                     const std::string& baseUri,
                                                     std::chrono::milliseconds pendingTimeout,
                                                     std::chrono::milliseconds idleTime)
    : m_resource(std::move(resource)),
      m_diagnosis(diagnosis),
      m_logger(logger),
      m_base_uri(baseUri),
      m_pending_timeout(pendingTimeout),
      m_idle_time(idleTime) {
    // Installed first, so that restored elements pass the same transition check as reported ones.
    m_resource->set_state_change_callback(
        [this](const std::string& from, const std::string& to) { return verify_transition(from, to); },
        [this](const std::string& id) { on_reporting_state_change(id); });
    // Runs last because restoring uses the members set above and starts wait tasks that read
    // m_pending_timeout.
    restore_certificates();
}

// The wait tasks capture this, so they are stopped before the members go.
UnknownRootCaCertReporter::~UnknownRootCaCertReporter() { stop(); }

void UnknownRootCaCertReporter::stop() {
    // Without the mutex: a follow-up that runs needs it to end.
    m_resource->stop_update_threads();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex, so a report either finishes before this point and has its task stopped
    // below, or sees the flag and stores nothing.
    m_stopped = true;
    for (const auto& certificate : m_resource->get_certificates()) {
        certificate->stop_pending_state_task();
    }
}

UNKNOWN_ROOT_REPORT_OUTCOME UnknownRootCaCertReporter::report(const CertificateData& data) {
    m_logger.LogInfo() << "[UCR]Start report. Evseid: " << data.evseid;
    // Faults of earlier reports are cleared at the start of each report, even one that is then
    // excluded or not stored.
    set_all_errors_not_active();
    if (!should_report(data.type)) {
        m_logger.LogInfo() << "[UCR]Shouldn't be reported. Discard certificate";
        return UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Excluded;
    }
    // Held to the end of the report, so that the chosen element and slot cannot be taken or
    // removed by a state change in between.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped) {
        m_logger.LogInfo() << "[UCR]Reporting stopped. Discard certificate";
        return UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored;
    }
    m_logger.LogInfo() << "[UCR]Get certificates\n";
    auto& certificates = m_resource->get_certificates();
    m_logger.LogInfo() << "[UCR]Find new evse_id in certificates\n";
    const auto same = std::find_if(certificates.begin(), certificates.end(), [&data](const auto& certificate) {
        return certificate->get_evse_id() == data.evseid;
    });
    const std::int64_t timestamp = m_resource->get_timestamp();
    // An evseid of "0" or an empty one does not identify a station, so such a report gets a new
    // element even when another with the same text exists.
    if (same != certificates.end() && data.evseid != "0" && !data.evseid.empty()) {
        m_logger.LogInfo() << "[UCR]Cert with the same evseid found\n";
        // The record is written before the CDN and the element are touched. If that fails, the old
        // certificate stays complete and its wait task goes on.
        if (!save_to_persistency((*same)->get_slot_id(), data, timestamp)) {
            return UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored;
        }
        override_existing_cert(**same, data, timestamp);
        set_pending_reporting_state(**same);
    } else {
        CertificateInterface* added = nullptr;
        // With ten elements there is no free slot, so the one with the smallest timestamp gives
        // way. For timestamps 50, 20 and 20 among them, the first 20 goes.
        if (certificates.size() >= kReportSlots) {
            m_logger.LogInfo() << "[UCR]Find oldest cert\n";
            // The first of equals: min_element keeps the earliest smallest.
            auto oldest = std::min_element(certificates.begin(), certificates.end(),
                                           [](const auto& left, const auto& right) {
                                               return left->get_timestamp() < right->get_timestamp();
                                           });
            // The new record takes the oldest one's key.
            m_logger.LogInfo() << "[UCR]Save certificate data to persistancy\n";
            if (!save_to_persistency((*oldest)->get_slot_id(), data, timestamp)) {
                return UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored;
            }
            m_logger.LogInfo() << "[UCR]Add new cert over limit\n";
            added = &add_new_certificate_over_limit(*oldest, data, timestamp);
        } else {
            m_logger.LogInfo() << "[UCR]Find first free slot for new cert\n";
            // Slots become free in any order through remove_certificate, so the list size cannot
            // serve as the next slot number.
            const std::uint8_t slot = find_first_free_slot_id(certificates);
            if (!save_to_persistency(slot, data, timestamp)) {
                return UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored;
            }
            added = &add_new_certificate_within_limit(data, slot, timestamp);
        }
        set_pending_reporting_state(*added);
    }
    m_logger.LogInfo() << "[UCR]End report";
    return UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Stored;
}

bool UnknownRootCaCertReporter::should_report(CertificateType type) {
    // A value above PE_ROOT is refused before the switch is read, so that "reportAll" does not let
    // it through.
    if (static_cast<std::uint8_t>(type) > static_cast<std::uint8_t>(CertificateType::PE_ROOT)) {
        m_logger.LogInfo() << "[UCR]UnknownRootCaCertReporter::should_report FAILED - wrong CertificateType";
        return false;
    }
    // Read at each report, so a change of the switch applies from the next one on; certificates
    // already listed are not affected.
    const std::string value = m_resource->get_switch_control_value(kSwitchControl);
    if (value == "reportAll") {
        return true;
    }
    if (value == "reportV2gRoot") {
        return type == CertificateType::V2G_ROOT;
    }
    if (value == "reportPeRoot") {
        return type == CertificateType::PE_ROOT;
    }
    // Any other value of the switch, an empty one included, turns reporting off.
    return false;
}

// Returns a plain pointer into the list, valid only until the element is removed; the caller holds
// m_mutex while using it. Null means that no element has this id.
CertificateInterface* UnknownRootCaCertReporter::get_certificate(const std::string& id) const {
    for (const auto& certificate : m_resource->get_certificates()) {
        if (certificate->get_uuid() == id) {
            return certificate.get();
        }
    }
    return nullptr;
}

std::uint8_t UnknownRootCaCertReporter::find_first_free_slot_id(const Certificates& certificates) const {
    if (certificates.empty()) {
        return 0;
    }
    std::array<bool, kReportSlots> taken{};
    for (const auto& certificate : certificates) {
        const std::uint8_t slot = certificate->get_slot_id();
        // One element without a valid slot ends the search, and kNoSlot is returned even if some
        // slot is free. The check also keeps the array access below in range.
        if (slot >= kReportSlots) {
            m_logger.LogError() << "[UCR]No free slot id found";
            return CertificateInterface::kNoSlot;
        }
        taken[slot] = true;
    }
    // Takes the lowest free slot: with 0, 1 and 3 taken the result is 2.
    const auto free = std::find(taken.begin(), taken.end(), false);
    if (free == taken.end()) {
        m_logger.LogError() << "[UCR]No free slot id found";
        return CertificateInterface::kNoSlot;
    }
    const auto slot = static_cast<std::uint8_t>(free - taken.begin());
    m_logger.LogInfo() << "[UCR]Found free slot id: " << static_cast<unsigned>(slot);
    return slot;
}

// Replaces the contents of an element in place: its evseid and slot stay, while the container,
// type and timestamp become those of the new report. The caller has already overwritten the record
// and sets the state to pending afterwards.
void UnknownRootCaCertReporter::override_existing_cert(CertificateInterface& certificate, const CertificateData& data,
                                                       std::int64_t timestamp) {
    m_logger.LogInfo() << "[UCR]Override existing cert with evseid: " << data.evseid;
    // The wait task of retry_failed writes to failed_retry_counter, so it is stopped before the
    // counters are reset.
    certificate.stop_pending_state_task();
    certificate.failed_retry_counter = 0;
    certificate.timeout_retry_counter = 0;
    // The reference object still names the old container here; once update_common_cert_fields has
    // run, that name is lost and the container could no longer be deleted.
    m_resource->delete_from_cdn(certificate.get_ref_object());
    const std::string reference = m_resource->add_to_cdn(data.cert);
    update_common_cert_fields(certificate, data, reference, timestamp);
}

CertificateInterface& UnknownRootCaCertReporter::add_new_certificate_within_limit(const CertificateData& data,
                                                                                  std::uint8_t slot,
                                                                                  std::int64_t timestamp) {
    m_logger.LogInfo() << "[UCR]Add new certificate with evseid: " << data.evseid;
    // The container is uploaded before the element is created, so that its reference is at hand
    // when the fields are filled.
    const std::string reference = m_resource->add_to_cdn(data.cert);
    auto& certificate = m_resource->add();
    certificate.set_evse_id(data.evseid);
    certificate.set_slot_id(slot);
    update_common_cert_fields(certificate, data, reference, timestamp);
    m_logger.LogInfo() << "[UCR]Cert fields updated -> sync_data()\n";
    return certificate;
}

CertificateInterface& UnknownRootCaCertReporter::add_new_certificate_over_limit(
    std::unique_ptr<CertificateInterface>& oldest, const CertificateData& data, std::int64_t timestamp) {
    m_logger.LogInfo() << "[UCR]Remove the oldest certificate with uuid: " << oldest->get_uuid()
                       << "SLOTID: " << static_cast<unsigned>(oldest->get_slot_id());
    // Copied before remove, since oldest refers to an entry of the list and must not be read once
    // that entry is gone.
    const std::uint8_t slot = oldest->get_slot_id();
    m_resource->delete_from_cdn(oldest->get_ref_object());
    // Its record stays: the new certificate overwrites the same key.
    m_resource->remove(*oldest);
    m_logger.LogInfo() << "[UCR]Add new certificate evseid: " << data.evseid;
    const std::string reference = m_resource->add_to_cdn(data.cert);
    m_logger.LogInfo() << "[UCR]add to adm service\n";
    auto& certificate = m_resource->add();
    m_logger.LogInfo() << "[UCR]Update fields\n";
    update_common_cert_fields(certificate, data, reference, timestamp);
    certificate.set_evse_id(data.evseid);
    certificate.set_slot_id(slot);
    return certificate;
}

// Sets what changes with each report. The evseid and the slot are left to the callers, because an
// overridden element keeps both.
void UnknownRootCaCertReporter::update_common_cert_fields(CertificateInterface& certificate,
                                                          const CertificateData& data, const std::string& reference,
                                                          std::int64_t timestamp) {
    certificate.set_ref_object(ConvertStringToJson(reference, kReferenceName));
    certificate.set_root_ca_type_information(TypeText(data.type));
    certificate.set_timestamp(timestamp);
}

// Builds the reference object from a CDN reference. The last character of a non-empty base URI is
// cut, as the reference brings its own slash: base "B/" and reference "/cdn/7" give "B/cdn/7". The
// id is the text after the last slash, here "7", or the whole reference if it has none; a text
// that is no Uuid gives the nil Uuid.
std::shared_ptr<UnknownRootCaCertReporter::UnknownRootCaCertificateObject>
UnknownRootCaCertReporter::ConvertStringToJson(const std::string& reference, const std::string& name) const {
    const std::string uri =
        m_base_uri.empty() ? reference : m_base_uri.substr(0, m_base_uri.size() - 1) + reference;
    const auto slash = reference.rfind('/');
    const std::string id = slash == std::string::npos ? reference : reference.substr(slash + 1);
    // An empty URI makes the element's own path, which ends in the id.
    return UnknownRootCaCertificateObject::Make(name, UuidOf(id),
                                                uri.empty() ? ara::rest::Uri() : ara::rest::Uri::Builder(uri).ToUri());
}

// Writes the record under the slot's key, replacing what was there. False means that the caller
// must give up the report before it changes an element or the CDN.
bool UnknownRootCaCertReporter::save_to_persistency(std::uint8_t slot, const CertificateData& data,
                                                    std::int64_t timestamp) {
    const std::string key = SlotKey(slot);
    const PersistencyCertificate record{data.evseid, TypeText(data.type), timestamp, data.cert};
    // The empty key of an invalid slot is caught first and does not reach the store.
    if (key.empty() || !m_resource->save_crt_to_persistency(key, record)) {
        m_logger.LogError() << "[UCR]Certificate of evseid " << data.evseid << " not stored" << (key.empty() ? "" : " as ")
                            << key << ", report refused";
        return false;
    }
    return true;
}

// Runs wait on a thread of its own and returns its future. The caller has to keep that future: one
// from std::async blocks in its destructor until the task ends, so dropping it would hold up the
// caller for the whole wait.
std::future<void> UnknownRootCaCertReporter::start_wait_task(
    CertificateInterface& certificate, std::function<void(std::future<void>& listener)> wait) {
    // The listener is fetched on the calling thread and moved into the task, which therefore need
    // not go back to the certificate for it.
    return std::async(std::launch::async, [this, wait = std::move(wait), listener = certificate.get_listener()]() mutable {
        pnc::platform::NameThisThread("pnc-ucr-wait");
        try {
            // What wait throws is logged here; otherwise it would sit in the future and surface
            // only if someone called get.
            wait(listener);
        } catch (const std::exception& error) {
            m_logger.LogError() << "[UCR]Wait task FAILED - exception: " << error.what();
        } catch (...) {
            m_logger.LogError() << "[UCR]Wait task FAILED - unknown exception";
        }
    });
}

void UnknownRootCaCertReporter::set_pending_reporting_state(CertificateInterface& certificate) {
    m_logger.LogInfo() << "[UCR][Unknown_Cert_Reporter] Update reporting state to pending. Cert uuid: "
                       << certificate.get_uuid();
    // The state is set before the wait starts, so the timeout counts from a certificate that is
    // already pending.
    certificate.set_reporting_state("pending");
    m_logger.LogInfo() << "[UCR]Wait for state change from pending to other (pncReportUnknownRootCert_TIMEOUT_PnCS_CU)";
    certificate.reset_pending_state_task(start_wait_task(
        certificate, [this](std::future<void>& listener) { wait_and_set_diag_on_pending_timeout(listener); }));
}

void UnknownRootCaCertReporter::wait_and_set_diag_on_pending_timeout(std::future<void>& listener) {
    // A listener that becomes ready in time means the wait was ended, by a state change, an
    // override or stop, and no fault is raised.
    if (listener.wait_for(m_pending_timeout) == std::future_status::timeout) {
        set_diagnosis_after_pending_state_timeout();
    }
}

void UnknownRootCaCertReporter::set_diagnosis_after_pending_state_timeout() {
    m_logger.LogInfo() << "[UCR][Unknown_Cert_Reporter] Pending state timer timeoute after "
                          "pncReportUnknownRootCert_TIMEOUT_PnCS_CU(90s). Setting diagnosis";
    // Only the fault is raised: the certificate stays listed and pending, so a late answer is
    // still accepted. The next report clears the fault.
    m_diagnosis.SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU(
        ERROR_STATUS::ERROR_ACTIVE);
}

// Follows up a change of state. It gets an id and not a reference, because a report may have
// displaced the certificate before the mutex is free; the lookup under the mutex settles that.
void UnknownRootCaCertReporter::on_reporting_state_change(const std::string& id) {
    m_logger.LogInfo() << "[UCR]on_reporting_state_change enter";
    std::lock_guard<std::mutex> lock(m_mutex);
    CertificateInterface* certificate = get_certificate(id);
    if (certificate == nullptr) {
        m_logger.LogWarn() << "[UCR]Certificate does not exists anymore";
        return;
    }
    // The wait for the answer is over, so its task ends before a retry starts the next one or the
    // certificate is removed.
    certificate->stop_pending_state_task();
    const std::string state = certificate->get_reporting_state();
    m_logger.LogInfo() << "[UCR][Unknown_Cert_Reporter] on_reporting_state_change enter - new state: " << state;
    if (state == "failedTimeoutCuZep") {
        // Each kind of failure has its own counter, so timeouts do not use up the retries of
        // "failed".
        if (certificate->timeout_retry_counter <= kMaxRetryCounter) {
            retry_failed_timeout_cu_zep(*certificate);
        } else {
            finalize_failed_timeout_cu_zep(*certificate);
        }
    } else if (state == "failed") {
        if (certificate->failed_retry_counter <= kMaxRetryCounter) {
            retry_failed(*certificate);
        } else {
            m_logger.LogInfo() << "[UCR]STATE: failed handle OVER retries limit\n";
            remove_certificate(*certificate);
        }
    } else if (state == "successful") {
        remove_certificate(*certificate);
    }
    m_logger.LogInfo() << "[Unknown_Cert_Reporter] on_reporting_state_change exit";
}

// Waits out the idle time before the certificate becomes pending again, then watches for the
// answer, both in one task with one listener. Ending the task thus works in either phase. The
// lambda holds the certificate by reference, so the task must end before the element is destroyed.
void UnknownRootCaCertReporter::retry_failed(CertificateInterface& certificate) {
    certificate.reset_pending_state_task(
        start_wait_task(certificate, [this, &certificate](std::future<void>& listener) {
            // The retry is counted only once the idle time has passed; a wait cut short leaves the
            // counter alone.
            if (wait_and_set_pending_state_on_idle_timeout(listener, certificate)) {
                ++certificate.failed_retry_counter;
                wait_and_set_diag_on_pending_timeout(listener);
            }
        }));
}

bool UnknownRootCaCertReporter::wait_and_set_pending_state_on_idle_timeout(std::future<void>& listener,
                                                                           CertificateInterface& certificate) {
    m_logger.LogInfo() << "[UCR]Wait for pncReportUnknownCert_IDLE_TIME_PnCS";
    // Here the timeout is the normal course. A listener that is ready earlier means the task was
    // stopped, and the certificate is then left as it is.
    if (listener.wait_for(m_idle_time) != std::future_status::timeout) {
        return false;
    }
    m_logger.LogInfo() << "[UCR]Setting pending state after pncReportUnknownCert_IDLE_TIME_PnCS. UUID:"
                       << certificate.get_uuid();
    certificate.set_reporting_state("pending");
    return true;
}

// Unlike retry_failed, this goes back to pending at once, without the idle time, and raises its
// fault at every retry.
void UnknownRootCaCertReporter::retry_failed_timeout_cu_zep(CertificateInterface& certificate) {
    m_logger.LogInfo() << "[UCR][Unknown_Cert_Reporter] Retry report. Counter: "
                       << static_cast<unsigned>(certificate.timeout_retry_counter);
    m_diagnosis.SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP(
        ERROR_STATUS::ERROR_ACTIVE);
    // Raised under the mutex that on_reporting_state_change holds, before the new wait task
    // starts.
    ++certificate.timeout_retry_counter;
    set_pending_reporting_state(certificate);
}

void UnknownRootCaCertReporter::finalize_failed_timeout_cu_zep(CertificateInterface& certificate) {
    m_logger.LogInfo() << "[UCR]STATE: failedTimeoutCuZep handle OVER retries limit\n";
    // Tells exhausted retries apart from a single timeout; the timeout fault set by the earlier
    // retries is not cleared here.
    m_diagnosis.SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP(
        ERROR_STATUS::ERROR_ACTIVE);
    remove_certificate(certificate);
}

// Removes a certificate from the store, the CDN and the list, which frees its slot for the next
// report. The caller must not use the reference afterwards.
void UnknownRootCaCertReporter::remove_certificate(CertificateInterface& certificate) {
    m_logger.LogInfo() << "[UCR]remove from persistency\n";
    // The record goes first, so that a stop between these steps does not bring the finished
    // certificate back at the next start.
    m_resource->remove_crt_from_persistency(SlotKey(certificate.get_slot_id()));
    m_logger.LogInfo() << "[UCR]delete from CDN\n";
    m_resource->delete_from_cdn(certificate.get_ref_object());
    m_logger.LogInfo() << "[UCR]remove from ADM, stop associated thread\n";
    // Comes last because the slot and the reference object above are read from the element.
    m_resource->remove(certificate);
}

// Resets the six single faults and then reports the trouble code as passed. Only report calls it,
// so a fault raised by a wait task or a retry stays active until the next report.
void UnknownRootCaCertReporter::set_all_errors_not_active() {
    constexpr auto off = ERROR_STATUS::ERROR_NOT_ACTIVE;
    m_diagnosis.SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU(off);
    m_diagnosis.SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy(off);
    m_diagnosis.SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize(off);
    m_diagnosis.SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP(off);
    m_diagnosis.SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU(off);
    m_diagnosis.SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP(off);
    m_diagnosis.SetDTCCommunicationErrorReportingUnvalidatableRootCertificates(
        pnc::diag::DiagInterface::DTC_STATUS::DTC_PASSED);
}

void UnknownRootCaCertReporter::restore_certificates() {
    m_logger.LogInfo() << "[UCR]Restoring certificates from Persistency";
    // Walks the keys and not a stored list, so gaps are normal: a slot without a record is skipped
    // and stays free.
    for (std::uint8_t slot = 0; slot < kReportSlots; ++slot) {
        const std::string key = SlotKey(slot);
        PersistencyCertificate record;
        try {
            if (!m_resource->read_crt_from_persistency(key, record)) {
                continue;
            }
        } catch (const std::exception& error) {
            // A record that cannot be read costs only itself; the remaining slots are still
            // restored.
            drop_stored_record(key, std::string("it does not decode: ") + error.what());
            continue;
        }
        if (record.rootCaTypeInformation != "v2gRoot" && record.rootCaTypeInformation != "peRoot") {
            drop_stored_record(key, "root CA type " + record.rootCaTypeInformation);
            continue;
        }
        // Only timestamps that fit 32 signed bits are restored: 2147483647 passes, 2147483648 is
        // dropped.
        if (record.timestamp < std::numeric_limits<std::int32_t>::min() ||
            record.timestamp > std::numeric_limits<std::int32_t>::max()) {
            drop_stored_record(key, "timestamp " + std::to_string(record.timestamp));
            continue;
        }
        restore_certificate(slot, record);
    }
}

// Deletes the record as well, so that it is not met again at the next start.
void UnknownRootCaCertReporter::drop_stored_record(const std::string& key, const std::string& reason) {
    m_logger.LogError() << "[UCR]Stored certificate " << key << " dropped, " << reason;
    m_resource->remove_crt_from_persistency(key);
}

// Rebuilds the element and its container from the record. The stored timestamp is kept, so the
// order by age, which decides what gives way when the list is full, survives a restart.
void UnknownRootCaCertReporter::restore_certificate(std::uint8_t slot, const PersistencyCertificate& record) {
    const std::string reference = m_resource->add_to_cdn(record.certificate);
    m_logger.LogInfo() << "[UCR]Restore certificate with evseid: " << record.evseId;
    auto& certificate = m_resource->add();
    certificate.set_evse_id(record.evseId);
    certificate.set_ref_object(ConvertStringToJson(reference, kReferenceName));
    certificate.set_timestamp(record.timestamp);
    certificate.set_root_ca_type_information(record.rootCaTypeInformation);
    // The slot is the one the record was read from, so a later override or removal hits the same
    // key.
    certificate.set_slot_id(slot);
    // save_to_persistency stores no state, so each restored certificate starts over as pending
    // with a full timeout.
    set_pending_reporting_state(certificate);
}

bool UnknownRootCaCertReporter::verify_transition(const std::string& from, const std::string& to) {
    m_logger.LogInfo() << "[UCR][Unknown_Cert_Reporter] Preupdate - Transition validation for property "
                          "reportingState: "
                       << from << " -> " << to;
    // A client may only answer a pending certificate, with one of three outcomes: "pending" to
    // "failed" passes, while "failed" to "successful" and "pending" to "pending" are refused.
    return from == "pending" && (to == "failed" || to == "failedTimeoutCuZep" || to == "successful");
}

}  // namespace pnc::pnc_service::ucr
