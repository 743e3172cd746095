#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "zorn_model/ZornServer.h"

namespace pnc::pnc_service::ucr {

// One reported certificate, published as one element of unknownRootCaCertificates.
// Every visible datum lives in the element; the object adds the slot, the
// retry counters and the hand-over between the reporter's wait tasks.
//
// Not locked: the reporter calls it under its own mutex. The counters are
// written by a wait task only while it runs, and read only after the task has
// been stopped.
class CertificateInterface {
public:
    using UnknownRootCaCertificateObject = ZornServer::UnknownRootCaCertificateObject;

    static constexpr std::uint8_t kNoSlot = 255;

    virtual ~CertificateInterface() = default;

    // The "uri" of the "cdn" reference object; empty without one.
    virtual std::string get_ref_object() = 0;
    virtual std::string get_evse_id() const = 0;
    virtual std::string get_reporting_state() const = 0;
    virtual std::string get_root_ca_type_information() const = 0;
    // 0 without a timestamp.
    virtual std::int64_t get_timestamp() const = 0;
    virtual std::string get_uuid() const = 0;
    // The reference field becomes the object form of the given element.
    virtual void set_ref_object(std::shared_ptr<UnknownRootCaCertificateObject> reference) = 0;
    // Bytes with the top bit set are stored as ".".
    virtual void set_evse_id(std::string evseId) = 0;
    // Throw std::domain_error "Unsupported type: <value>" for a value outside
    // the element's enumeration.
    virtual void set_reporting_state(const std::string& state) = 0;
    virtual void set_root_ca_type_information(const std::string& type) = 0;
    // Throws std::domain_error "Value out of range" outside the signed 32-bit range.
    virtual void set_timestamp(std::int64_t timestamp) = 0;
    // kNoSlot until a slot is set.
    virtual std::uint8_t get_slot_id() const = 0;
    // Slots 0 to 9 also name the element "slotID<n>"; any other value changes nothing.
    virtual void set_slot_id(std::uint8_t slot) = 0;
    // Releasing the previous task waits for it to end.
    virtual void reset_pending_state_task(std::future<void>&& task) = 0;
    // The current listener's future; a second call before the next stop throws
    // std::future_error.
    virtual std::future<void> get_listener() = 0;
    // Signals the listener, waits for the pending task to end and arms a fresh listener.
    virtual void stop_pending_state_task() = 0;
    virtual std::shared_ptr<UnknownRootCaCertificateObject> get_certicate_object() const = 0;

    // Retries after reportingState "failed".
    std::uint8_t failed_retry_counter = 0;
    // Retries after reportingState "failedTimeoutCuZep".
    std::uint8_t timeout_retry_counter = 0;
};

}  // namespace pnc::pnc_service::ucr
