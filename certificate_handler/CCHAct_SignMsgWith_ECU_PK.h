#pragma once

#include <cstdint>
#include <memory>

#include "certificate_handler/CCH_ActionInterface.h"
#include "certificate_handler/CCH_ActionProtocol.h"
#include "certificate_handler/CCH_ByteStrings.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

class CCHActBuilder_SignMsgWith_ECU_PK;

// Signs a message with the ECU private key of the initial trust anchor
// (ECDSA P-256 over SHA-256, 64 octets r || s); the signature replaces the
// message.
class CCHAct_SignMsgWith_ECU_PK : public pnc_contr_certif_intf::CCH_ActionInterface {
public:
    enum ACT_ERROR_SIGN_MSG_ECU_PK : std::uint8_t {
        ACT_NO_ERROR = 0,
        ACT_NOT_YET_EXECUTED = 1,
        ACT_ERROR_LOGISTIC_TYPE = 2,
        ACT_ERROR_INVALID_INPUT_DATA = 3,
        ACT_ERROR_INTERNAL_IMPL_NULL = 4,
        ACT_ERROR_ECU_PK_MISSING = 5,
        ACT_ERROR_CHECK_PROCESS_EXIST_ECU_PK_FAILED = 6,
        ACT_ERROR_RETRIEVE_LABEL_ECU_PK_FAILED = 7,
        ACT_ERROR_CRYPTOLIB_SIGN_PROCESS_FAILED = 8,
        ACT_ERROR_MISSING_INPUT_DATA = 9,
    };

    static std::unique_ptr<CCHActBuilder_SignMsgWith_ECU_PK> make();

    bool Execute() override;
    bool Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) override;
    std::uint8_t GetErrorType() const { return m_protocol.ErrorCode(); }

    // For the work: sets the code and writes the action line.
    void SetErrorType(std::uint8_t code) { m_protocol.Report(code); }
    // The message, and after success its signature.
    const ByteString& GetSignedData() const { return m_message; }
    ByteString& MessageBuffer() { return m_message; }

private:
    friend class CCHActBuilder_SignMsgWith_ECU_PK;
    CCHAct_SignMsgWith_ECU_PK();
    bool CheckInputs();

    CCH_ActionProtocol m_protocol;
    ByteString m_message;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
