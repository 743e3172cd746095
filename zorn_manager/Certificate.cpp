/*
 * Gives access to a reported unknown root CA certificate through a shared element that holds its
 * values; the slot number is also kept in the object itself. Beside the element it looks after a
 * waiting task: get_listener hands out the future that signals the stop, reset_pending_state_task
 * takes over the task's own future, and stop_pending_state_task signals the one and waits for the
 * other. Destruction goes through the same stop.
 */
#include "zorn_manager/Certificate.h"

#include "platform/log/Logging.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"

namespace pnc::pnc_service::ucr {
namespace {

constexpr std::uint8_t kSlots = 10;

// The integer of a field value; 0 when it holds no integer.
std::int64_t IntegerOf(const std::unique_ptr<ara::rest::ogm::Value>& value) {
    const auto* integer = ara::rest::ogm::Cast<ara::rest::ogm::Int>(value.get());
    return integer != nullptr ? integer->GetValue() : 0;
}

}  // namespace

Certificate::Certificate(std::shared_ptr<UnknownRootCaCertificateObject> element)
    : m_element(std::move(element)), m_logger(ara::log::CreateLogger("CTCT", "Certificate::Certificate")) {}

Certificate::~Certificate() { stop_pending_state_task(); }

std::string Certificate::get_ref_object() {
    std::string uri;
    if (m_element->HasField("unknownRootCaCertificateRef")) {
        GetUnknownRootCaCertifRefObjectValue(m_element->ToOGM(), uri);
    }
    return uri;
}

void Certificate::GetUnknownRootCaCertifRefObjectValue(const ara::rest::ogm::Object& object, std::string& out) const {
    out.clear();
    // A matching field that is no object, or has no string "uri", does not end the search: the
    // loop goes on to the next field of that name.
    for (const auto& field : object.GetFields()) {
        if (field.GetName() != "unknownRootCaCertificateRef") {
            continue;
        }
        const auto* reference = ara::rest::ogm::Cast<ara::rest::ogm::Object>(&field.GetValue());
        const auto* uri = reference != nullptr ? reference->GetField("uri") : nullptr;
        const auto* text = uri != nullptr ? ara::rest::ogm::Cast<ara::rest::ogm::String>(&uri->GetValue()) : nullptr;
        if (text != nullptr) {
            out = text->GetValue();
            m_logger.LogInfo() << "Certificate::GetUnknownRootCaCertifRefObjectValue - SUCCESSFULLY";
            return;
        }
    }
    m_logger.LogInfo() << "Certificate::GetUnknownRootCaCertifRefObjectValue - FAILED";
}

std::string Certificate::get_evse_id() const { return m_element->GetEvseid(); }

std::string Certificate::get_reporting_state() const { return m_element->GetReportingState(); }

std::string Certificate::get_root_ca_type_information() const { return m_element->GetRootCaTypeInformation(); }

// The latest active transaction's timestamp takes precedence; the element's own is read only when
// there is no transaction or it lacks the field. A transaction field that holds no integer gives
// 0, not the element's value.
std::int64_t Certificate::get_timestamp() const {
    const auto transaction = m_element->GetLatestActiveTransaction();
    if (transaction && transaction->HasField("timestamp")) {
        return IntegerOf(transaction->GetFieldCopy("timestamp"));
    }
    return IntegerOf(m_element->GetFieldCopy("timestamp"));
}

std::string Certificate::get_uuid() const { return m_element->GetUuid().ToString(); }

void Certificate::set_ref_object(std::shared_ptr<UnknownRootCaCertificateObject> reference) {
    m_element->SetUnknownRootCaCertificateRef(reference);
}

// Takes the id by value, because the conversion changes the text in place and the caller's string
// must stay as it is.
void Certificate::set_evse_id(std::string evseId) {
    convertTo7BitASCII(evseId);
    m_element->SetEvseid(evseId);
}

void Certificate::set_reporting_state(const std::string& state) { m_element->SetReportingState(state); }

void Certificate::set_root_ca_type_information(const std::string& type) { m_element->SetRootCaTypeInformation(type); }

void Certificate::set_timestamp(std::int64_t timestamp) { m_element->SetTimestamp(timestamp); }

std::uint8_t Certificate::get_slot_id() const { return m_slot_id; }

// Accepts 0 to 9 and silently ignores the rest, keeping the former slot and name. Slot 3 names the
// element "slotID3".
void Certificate::set_slot_id(std::uint8_t slot) {
    if (slot >= kSlots) {
        return;
    }
    m_slot_id = slot;
    m_element->SetName("slotID" + std::to_string(slot));
}

void Certificate::reset_pending_state_task(std::future<void>&& task) { m_pending_task = std::move(task); }

// A promise gives out its future once: a second call throws std::future_error unless
// stop_pending_state_task has renewed the promise in between.
std::future<void> Certificate::get_listener() { return m_listener.get_future(); }

// The signal must come before the wait, or a task waiting for it would never end. The fresh
// promise then allows another listener and another stop, since a promise can be set only once.
void Certificate::stop_pending_state_task() {
    m_listener.set_value();
    if (m_pending_task.valid()) {
        m_pending_task.wait();
    }
    m_listener = std::promise<void>();
}

std::shared_ptr<Certificate::UnknownRootCaCertificateObject> Certificate::get_certicate_object() const {
    return m_element;
}

// Works byte by byte, so the length stays the same: a UTF-8 letter stored as 0xC3 0xA9 becomes two
// dots.
void Certificate::convertTo7BitASCII(std::string& text) {
    for (auto& byte : text) {
        if ((static_cast<unsigned char>(byte) & 0x80U) != 0) {
            byte = '.';
        }
    }
}

}  // namespace pnc::pnc_service::ucr
