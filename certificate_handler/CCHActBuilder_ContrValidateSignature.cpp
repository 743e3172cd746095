/*
 * Fills a signature check with a contract slot, a certificate, a signature and a message. The
 * setters do not depend on one another, so they can be called in any order, and a repeated call
 * overwrites the earlier value.
 */
#include "certificate_handler/CCHActBuilder_ContrValidateSignature.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

CCHActBuilder_ContrValidateSignature::CCHActBuilder_ContrValidateSignature()
    : m_logger(ara::log::CreateLogger("AVS8", "CCH Action Builder - Contr Validate Signature")),
      m_action(new CCHAct_ContrValidateSignature()) {
    m_logger.LogInfo() << "CCHActBuilder_ContrValidateSignature ctor call";
}

CCHActBuilder_ContrValidateSignature& CCHActBuilder_ContrValidateSignature::contr_memory_idx(
    const std::uint8_t& index) {
    // m_action is null once TakeAction has moved it out; the builder is still returned, so a chain
    // of calls goes on without effect.
    if (m_action) {
        m_action->m_contr_memory_idx = index;
    }
    return *this;
}

CCHActBuilder_ContrValidateSignature& CCHActBuilder_ContrValidateSignature::crt_data(const ByteString& certificate) {
    if (m_action) {
        m_action->m_crt_data = certificate;
    }
    return *this;
}

CCHActBuilder_ContrValidateSignature& CCHActBuilder_ContrValidateSignature::sign_data(const ByteString& signature) {
    if (m_action) {
        m_action->m_sign_data = signature;
    }
    return *this;
}

CCHActBuilder_ContrValidateSignature& CCHActBuilder_ContrValidateSignature::msg_tocmp(const ByteString& message) {
    if (m_action) {
        m_action->m_msg_tocmp = message;
    }
    return *this;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
