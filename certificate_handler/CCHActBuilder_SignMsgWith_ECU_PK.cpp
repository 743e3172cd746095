/*
 * Places the message to be signed in an action, with text and octets ending in the same field.
 */
#include "certificate_handler/CCHActBuilder_SignMsgWith_ECU_PK.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

CCHActBuilder_SignMsgWith_ECU_PK::CCHActBuilder_SignMsgWith_ECU_PK()
    : m_logger(ara::log::CreateLogger("AV02", "CCH Action Builder - Sign Msg With ECU PK")),
      m_action(new CCHAct_SignMsgWith_ECU_PK()) {
    m_logger.LogInfo() << "CCHActBuilder_SignMsgWith_ECU_PK ctor call";
}

CCHActBuilder_SignMsgWith_ECU_PK& CCHActBuilder_SignMsgWith_ECU_PK::msg_to_sign(const ByteString& message) {
    if (m_action) {
        m_action->m_message = message;
    }
    return *this;
}

CCHActBuilder_SignMsgWith_ECU_PK& CCHActBuilder_SignMsgWith_ECU_PK::msg_to_sign(const std::string& message) {
    // Leaves the null check and the store to the octet overload, so both forms replace an earlier
    // message alike.
    return msg_to_sign(BytesOf(message));
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
