#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "platform/log/Logger.h"
#include "platform/zorn/common/rest/ogm/Object.h"
#include "zorn_manager/CertificateInterface.h"

namespace pnc::pnc_service::ucr {

// A reported certificate bound to its element. Destroying it ends and waits
// for its wait task, so that no task outlives the certificate it refers to.
class Certificate : public CertificateInterface {
public:
    explicit Certificate(std::shared_ptr<UnknownRootCaCertificateObject> element);
    ~Certificate() override;
    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;

    std::string get_ref_object() override;
    std::string get_evse_id() const override;
    std::string get_reporting_state() const override;
    std::string get_root_ca_type_information() const override;
    std::int64_t get_timestamp() const override;
    std::string get_uuid() const override;
    void set_ref_object(std::shared_ptr<UnknownRootCaCertificateObject> reference) override;
    void set_evse_id(std::string evseId) override;
    void set_reporting_state(const std::string& state) override;
    void set_root_ca_type_information(const std::string& type) override;
    void set_timestamp(std::int64_t timestamp) override;
    std::uint8_t get_slot_id() const override;
    void set_slot_id(std::uint8_t slot) override;
    void reset_pending_state_task(std::future<void>&& task) override;
    std::future<void> get_listener() override;
    void stop_pending_state_task() override;
    std::shared_ptr<UnknownRootCaCertificateObject> get_certicate_object() const override;

    // Every byte with its top bit set becomes ".", whatever the length.
    static void convertTo7BitASCII(std::string& text);
    // out := the "uri" of the first "unknownRootCaCertificateRef" field of the
    // object form that is an object with a string "uri"; else empty.
    void GetUnknownRootCaCertifRefObjectValue(const ara::rest::ogm::Object& object, std::string& out) const;

private:
    std::shared_ptr<UnknownRootCaCertificateObject> m_element;
    std::uint8_t m_slot_id = kNoSlot;
    std::promise<void> m_listener;
    std::future<void> m_pending_task;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::ucr
