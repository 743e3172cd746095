/*
 * Turns an action's one-byte code into its text and logs it, keeping that code as the action's
 * current error.
 */
#include "certificate_handler/CCH_ActionProtocol.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

std::string CCH_ActionProtocol::CodeText(std::uint8_t code) const {
    return code < m_code_count ? m_code_texts[code] : "unknow err";
}

void CCH_ActionProtocol::Report(std::uint8_t code) {
    m_error_code = code;
    m_logger.LogInfo() << m_line_text << CodeText(code);
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
