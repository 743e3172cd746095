/*
 * Holds the input of the installation, an expected count and the execution state, with the token
 * work left to a visitor. The constructor is private and there is no public setter for the input,
 * so the builder, as a friend, is the one to create and fill the action. During execution the
 * visitor's work reads the input through the getters and writes its code through SetErrorType,
 * from where GetErrorType reads it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include "certificate_handler/CCH_ActionInterface.h"
#include "certificate_handler/CCH_ActionProtocol.h"
#include "certificate_handler/CCH_ByteStrings.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

class CCHActBuilder_InstallVehicleCertificate;

// Installs the vehicle certificate issued for the pending request's key
// pair; the request's temporary label set then becomes the current one.
class CCHAct_InstallVehicleCertificate : public pnc_contr_certif_intf::CCH_ActionInterface {
public:
    // The values match positions in the text table of the .cpp file, so they must run from 0 to 28
    // without gaps. They hold for this action only: 4 is an oversized input here, but
    // ACT_ERROR_INTERNAL_IMPL_NULL in the signing action.
    enum ACT_ERROR_INSTALL_VEH_CRT : std::uint8_t {
        ACT_NO_ERROR = 0,
        ACT_NOT_YET_EXECUTED = 1,
        ACT_ERROR_LOGISTIC_TYPE = 2,
        ACT_ERROR_INVALID_INPUT_DATA = 3,
        ACT_ERROR_INPUT_DATA_OVERSIZE = 4,
        ACT_ERROR_INTERNAL_IMPL_NULL = 5,
        ACT_ERROR_ITA_CRT_NOT_AVAILABLE = 6,
        ACT_ERROR_EXTRACT_PKCS7_CRT_CHAIN_FAILED = 7,
        ACT_ERROR_LEAF_CRT_VALIDITY_CHECK_FAILED = 8,
        ACT_ERROR_LEAF_CRT_WRONG_COUNT = 9,
        ACT_ERROR_LEAF_CRT_PATH_VALIDATION_FAILED = 10,
        ACT_ERROR_RETRIEVE_LABEL_TEMP_PRIVATE_KEY_FAILED = 11,
        ACT_ERROR_CHECK_TEMP_PRIVATE_KEY_NOT_EXIST = 12,
        ACT_ERROR_CHECK_EXIST_TEMP_PRIVATE_KEY_FAILED = 13,
        ACT_ERROR_RETRIEVE_LABEL_TEMP_CERTIFICATE_FAILED = 14,
        ACT_ERROR_CHECK_EXIST_TEMP_CERTIFICATE_FAILED = 15,
        ACT_ERROR_ALREADY_EXIST_TEMP_CERTIFICATE_GARBAGE = 16,
        ACT_ERROR_TEE_INSTALL_NEW_VEH_CERTIFICATE_FAILED = 17,
        ACT_ERROR_CHECK_EXIST_PREVIOUS_CERTIFICATE_FAILED = 18,
        ACT_ERROR_CHECK_EXIST_PREVIOUS_PRIVATE_KEY_FAILED = 19,
        ACT_ERROR_REMOVING_PREVIOUS_CERTIFICATE_FAILED = 20,
        ACT_ERROR_REMOVING_PREVIOUS_PRIVATE_KEY_FAILED = 21,
        ACT_ERROR_REMOVING_TEMP_PUBLIC_KEY_FAILED = 22,
        ACT_ERROR_CHECK_EXIST_TEMP_PUBLIC_KEY_FAILED = 23,
        ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_CERTIFICATE_FAILED = 24,
        ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_PRIVATE_KEY_FAILED = 25,
        ACT_ERROR_RETRIEVE_LABEL_TEMP_PUBLIC_KEY_FAILED = 26,
        ACT_ERROR_MISSING_INUT_DATA = 27,
        ACT_ERROR_REMOVE_OLD_TEMP_VEH_DATA_FUNC_CALL_FAILED = 28,
    };

    static std::unique_ptr<CCHActBuilder_InstallVehicleCertificate> make();

    bool Execute() override;
    bool Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) override;
    std::uint8_t GetErrorType() const { return m_protocol.ErrorCode(); }

    // For the work: sets the code and writes the action line.
    void SetErrorType(std::uint8_t code) { m_protocol.Report(code); }
    // The PKCS#7 structure as received, the vehicle certificate first.
    const std::string& GetCertificateChain() const { return m_crt_leaf_data; }
    // Widened from the 8-bit member, so the result lies between 0 and 255.
    std::size_t GetExpectedCount() const { return m_expected_count; }

private:
    friend class CCHActBuilder_InstallVehicleCertificate;
    CCHAct_InstallVehicleCertificate();
    bool CheckInputs();

    CCH_ActionProtocol m_protocol;
    std::string m_crt_leaf_data;
    // Stays 3 unless the builder, as a friend, changes it; there is no public setter.
    std::uint8_t m_expected_count = 3;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
