/*
 * Declares a chainable builder that owns one signature check action and gives it up once.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "certificate_handler/CCHAct_ContrValidateSignature.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Sets the inputs of a signature check; once the action is taken the setters
// do nothing.
class CCHActBuilder_ContrValidateSignature {
public:
    CCHActBuilder_ContrValidateSignature();
    // Declaring the destructor suppresses the implicit moves and the unique_ptr rules out copies,
    // so a builder can be neither copied nor moved.
    virtual ~CCHActBuilder_ContrValidateSignature() = default;

    CCHActBuilder_ContrValidateSignature& contr_memory_idx(const std::uint8_t& index);
    CCHActBuilder_ContrValidateSignature& crt_data(const ByteString& certificate);
    CCHActBuilder_ContrValidateSignature& sign_data(const ByteString& signature);
    CCHActBuilder_ContrValidateSignature& msg_tocmp(const ByteString& message);
    // Moving leaves m_action null, so a second call returns an empty pointer.
    std::unique_ptr<CCHAct_ContrValidateSignature> TakeAction() { return std::move(m_action); }

private:
    ara::log::Logger& m_logger;
    std::unique_ptr<CCHAct_ContrValidateSignature> m_action;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
