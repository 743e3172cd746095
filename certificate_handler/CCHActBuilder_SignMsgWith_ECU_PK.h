#pragma once

#include <memory>
#include <string>

#include "certificate_handler/CCHAct_SignMsgWith_ECU_PK.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Sets the message to sign (a text's octets taken one to one); once the
// action is taken the setters do nothing.
class CCHActBuilder_SignMsgWith_ECU_PK {
public:
    CCHActBuilder_SignMsgWith_ECU_PK();
    virtual ~CCHActBuilder_SignMsgWith_ECU_PK() = default;

    CCHActBuilder_SignMsgWith_ECU_PK& msg_to_sign(const ByteString& message);
    CCHActBuilder_SignMsgWith_ECU_PK& msg_to_sign(const std::string& message);
    std::unique_ptr<CCHAct_SignMsgWith_ECU_PK> TakeAction() { return std::move(m_action); }

private:
    ara::log::Logger& m_logger;
    std::unique_ptr<CCHAct_SignMsgWith_ECU_PK> m_action;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
