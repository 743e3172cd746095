/*
 * Declares the action that turns a set of options into a key pair and a DER request. The builder
 * fills the options, Execute starts the work, and the visitor writes the request into the action,
 * from where the caller reads it afterwards.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "crypto/CsrOptionType.h"
#include "certificate_handler/CCH_ActionInterface.h"
#include "certificate_handler/CCH_ActionProtocol.h"
#include "certificate_handler/CCH_ByteStrings.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

class CCHActBuilder_CreateVehicleCSR;

// Creates a fresh temporary vehicle key pair in the token and a PKCS#10
// request over it that names the vehicle by its identification number.
class CCHAct_CreateVehicleCSR : public pnc_contr_certif_intf::CCH_ActionInterface {
public:
    // Codes 8 to 22 form three groups of five in the same order of objects: finding the label,
    // checking existence, and removing. The temporary certificate, for example, has 8, 13 and 18,
    // and the previous private key has 12, 17 and 22.
    enum ACT_ERROR_CREATE_VEH_CSR : std::uint8_t {
        ACT_NO_ERROR = 0,
        ACT_NOT_YET_EXECUTED = 1,
        ACT_ERROR_LOGISTIC_TYPE = 2,
        ACT_ERROR_INTERNAL_IMPL_NULL = 3,
        ACT_ERROR_VIN_NOT_AVAILABLE = 4,
        ACT_ERROR_INVALID_INPUT_DATA = 5,
        ACT_ERROR_MISSING_INPUT_DATA = 6,
        ACT_ERROR_TEMP_NEW_PK_PAIR_CREATION_FAILED = 7,
        ACT_ERROR_RETRIEVE_LABEL_TEMP_CERTIFICATE_FAILED = 8,
        ACT_ERROR_RETRIEVE_LABEL_TEMP_PRIVATE_KEY_FAILED = 9,
        ACT_ERROR_RETRIEVE_LABEL_TEMP_PUBLIC_KEY_FAILED = 10,
        ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_CERTIFICATE_FAILED = 11,
        ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_PRIVATE_KEY_FAILED = 12,
        ACT_ERROR_CHECK_EXIST_TEMP_CERTIFICATE_FAILED = 13,
        ACT_ERROR_CHECK_EXIST_TEMP_PRIVATE_KEY_FAILED = 14,
        ACT_ERROR_CHECK_EXIST_TEMP_PUBLIC_KEY_FAILED = 15,
        ACT_ERROR_CHECK_EXIST_PREVIOUS_CERTIFICATE_FAILED = 16,
        ACT_ERROR_CHECK_EXIST_PREVIOUS_PRIVATE_KEY_FAILED = 17,
        ACT_ERROR_REMOVING_TEMP_CERTIFICATE_FAILED = 18,
        ACT_ERROR_REMOVING_TEMP_PRIVATE_KEY_FAILED = 19,
        ACT_ERROR_REMOVING_TEMP_PUBLIC_KEY_FAILED = 20,
        ACT_ERROR_REMOVING_PREVIOUS_CERTIFICATE_FAILED = 21,
        ACT_ERROR_REMOVING_PREVIOUS_PRIVATE_KEY_FAILED = 22,
        ACT_ERROR_CSR_CREATION_FAILED = 23,
        ACT_ERROR_CHECK_FOR_TEMP_NEW_KEYS_FAILED = 24,
    };

    // The builder is only forward-declared above, so callers must include its header before they
    // use or destroy the returned pointer.
    static std::unique_ptr<CCHActBuilder_CreateVehicleCSR> make();

    bool Execute() override;
    bool Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) override;
    std::uint8_t GetErrorType() const { return m_protocol.ErrorCode(); }

    // For the work: sets the code and writes the action line.
    void SetErrorType(std::uint8_t code) { m_protocol.Report(code); }
    using CsrOptions = std::unordered_map<pnc_utilities::ACT_CREATE_VEH_CSR_OPTION_TYPE, std::string>;

    // Keys are unique, so there is at most one text for each option type. The visitor gets a
    // read-only view.
    const CsrOptions& GetOptions() const { return m_options; }
    // The DER request; empty before success.
    const ByteString& GetCsrData() const { return m_request; }
    // Gives the work write access to the result in place. It is public and non-const, so any
    // holder of a non-const action can change the request; readers should use GetCsrData.
    ByteString& CsrData() { return m_request; }

private:
    friend class CCHActBuilder_CreateVehicleCSR;
    // Reachable only from the class itself and its friend, the builder.
    CCHAct_CreateVehicleCSR();
    bool CheckInputs();

    CCH_ActionProtocol m_protocol;
    bool m_override_temp_pk = true;
    // Output, unlike m_options, which is input: CheckInputs doesn't look at it.
    ByteString m_request;
    CsrOptions m_options;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
