/*
 * Declares a signature check as a run-once style object: inputs in, one call to Execute, then a
 * bool and an error code out. The visitor reads the inputs through the const getters and reports
 * back through SetErrorType.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "certificate_handler/CCH_ActionInterface.h"
#include "certificate_handler/CCH_ActionProtocol.h"
#include "certificate_handler/CCH_ByteStrings.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

class CCHActBuilder_ContrValidateSignature;

// Checks an ECDSA P-256 signature (r || s) over a message with the public key
// of a certificate; the certificate itself is not judged.
class CCHAct_ContrValidateSignature : public pnc_contr_certif_intf::CCH_ActionInterface {
public:
    // The numbers belong to this action alone: 12 is a failed validation here, while other actions
    // give 12 another meaning. Read a bare code only together with the type of its action.
    enum ACT_ERROR_CONTR_VALIDATE_SIGNATURE : std::uint8_t {
        ACT_NO_ERROR = 0,
        ACT_NOT_YET_EXECUTED = 1,
        ACT_ERROR_LOGISTIC_TYPE = 2,
        ACT_ERROR_INVALID_INPUT_DATA = 3,
        ACT_ERROR_INTERNAL_IMPL_NULL = 4,
        ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE = 5,
        ACT_ERROR_CRT_DATA_MISSING = 6,
        ACT_ERROR_SIGN_DATA_MISSING = 7,
        ACT_ERROR_MSG_CMP_DATA_MISSING = 8,
        ACT_ERROR_CRT_DATA_SIZE_EXCEED = 9,
        ACT_ERROR_SIGN_DATA_SIZE_EXCEED = 10,
        ACT_ERROR_SIGN_MSG_TOCMP_SIZE_EXCEED = 11,
        ACT_ERROR_SIGNATURE_VALIDATION_FAILED = 12,
        ACT_ERROR_MISSING_INPUT_DATA = 13,
    };

    static std::unique_ptr<CCHActBuilder_ContrValidateSignature> make();

    bool Execute() override;
    bool Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) override;
    std::uint8_t GetErrorType() const { return m_protocol.ErrorCode(); }

    // For the work: sets the code and writes the action line.
    void SetErrorType(std::uint8_t code) { m_protocol.Report(code); }
    // The three getters return references into the action, so they must not be kept beyond its
    // lifetime.
    const ByteString& GetCertificate() const { return m_crt_data; }
    const ByteString& GetSignature() const { return m_sign_data; }
    const ByteString& GetMessage() const { return m_msg_tocmp; }

private:
    friend class CCHActBuilder_ContrValidateSignature;
    // Private, so that outside code has to go through make() and the builder, which is a friend.
    CCHAct_ContrValidateSignature();
    bool CheckInputs();

    CCH_ActionProtocol m_protocol;
    // There is no getter for the index; in this class it only takes part in the range check.
    std::uint8_t m_contr_memory_idx;
    ByteString m_crt_data;
    ByteString m_sign_data;
    ByteString m_msg_tocmp;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
