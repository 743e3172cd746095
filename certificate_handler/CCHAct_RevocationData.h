/*
 * Holds a request to remove credentials: which group is meant, a contract index and the state of
 * the execution. The builder from make() has access to the private constructor and fields as a
 * friend. Execute() starts the request, with a given visitor or without one, and the work can read
 * the group and index through the getters and report through SetErrorType. The codes are fine
 * enough to tell which step failed for which object.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "certificate_handler/CCH_ActionInterface.h"
#include "certificate_handler/CCH_ActionProtocol.h"
#include "crypto/RevocationDataType.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

class CCHActBuilder_RevocationData;

// Removes a group of credentials from the token (all root CAs, all contracts,
// all vehicle data, the contract of one slot, or everything but the trust
// anchor) and brings the store's view of it up to date.
class CCHAct_RevocationData : public pnc_contr_certif_intf::CCH_ActionInterface {
public:
    using REVOCATION_DATA_TYPE = pnc_utilities::cryptolib_objects::REVOCATION_DATA_TYPE;

    // The values 0 to 3 mean the same as in the vehicle certificate and signing actions, but later
    // ones differ: 4 is ACT_ERROR_INTERNAL_IMPL_NULL here and ACT_ERROR_INPUT_DATA_OVERSIZE when
    // installing a vehicle certificate. A bare number therefore needs its action type beside it.
    enum ACT_ERROR_REVOCATION_DATA : std::uint8_t {
        ACT_NO_ERROR = 0,
        ACT_NOT_YET_EXECUTED = 1,
        ACT_ERROR_LOGISTIC_TYPE = 2,
        ACT_ERROR_INVALID_INPUT_DATA = 3,
        ACT_ERROR_INTERNAL_IMPL_NULL = 4,
        ACT_ERROR_REMOVE_V2G_FROM_TEE_FAILED = 5,
        ACT_ERROR_REMOVE_PE_FROM_TEE_FAILED = 6,
        // Codes 7 to 18 repeat one order of four contract objects, MOSUB1, MOSUB2, CRT_END and
        // private key: 7 to 10 for the label, 11 to 14 for the existence check, 15 to 18 for the
        // removal. The existence check of MOSUB2 is thus 11 + 1 = 12.
        ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_MOSUB1_FAILED = 7,
        ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_MOSUB2_FAILED = 8,
        ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_END_FAILED = 9,
        ACT_ERROR_RETRIEVE_LABEL_CONTRACT_PRIVATE_KEY_FAILED = 10,
        ACT_ERROR_CHECK_EXIST_CONTRACT_MOSUB1_FAILED = 11,
        ACT_ERROR_CHECK_EXIST_CONTRACT_MOSUB2_FAILED = 12,
        ACT_ERROR_CHECK_EXIST_CONTRACT_CRT_END_FAILED = 13,
        ACT_ERROR_CHECK_EXIST_CONTRACT_PRIVATE_KEY_FAILED = 14,
        ACT_ERROR_REMOVING_CONTRACT_MOSUB1_FAILED = 15,
        ACT_ERROR_REMOVING_CONTRACT_MOSUB2_FAILED = 16,
        ACT_ERROR_REMOVING_CONTRACT_CRT_END_FAILED = 17,
        ACT_ERROR_REMOVING_CONTRACT_PRIVATE_KEY_FAILED = 18,
        ACT_ERROR_GET_ALL_CRT_FROM_ALL_CONTRACTS_FAILED = 19,
        ACT_ERROR_GET_ALL_PRIVK_FROM_ALL_CONTRACTS_FAILED = 20,
        ACT_ERROR_REMOVING_CONTR_CRT_BY_LABEL_FAILED = 21,
        ACT_ERROR_REMOVING_CONTR_CRT_BY_OBJ_TYPE_FAILED = 22,
        ACT_ERROR_REMOVING_CONTR_PK__BY_LABEL_FAILED = 23,
        ACT_ERROR_REMOVING_CONTR_PK_BY_OBJ_TYPE_FAILED = 24,
        // Codes 25 to 39 do the same for five vehicle objects: certificate, private key, then the
        // temporary certificate, private key and public key. Each stage spans five values, so
        // removing the temporary private key is 35 + 3 = 38.
        ACT_ERROR_RETRIEVE_LABEL_VEHICLE_CERTIFICATE_FAILED = 25,
        ACT_ERROR_RETRIEVE_LABEL_VEHICLE_PRIVATE_KEY_FAILED = 26,
        ACT_ERROR_RETRIEVE_LABEL_TEMP_VEHICLE_CRT_FAILED = 27,
        ACT_ERROR_RETRIEVE_LABEL_TEMP_VEHICLE_PRIVK_FAILED = 28,
        ACT_ERROR_RETRIEVE_LABEL_TEMP_VEHICLE_PUBLK_FAILED = 29,
        ACT_ERROR_CHECK_EXIST_VEHICLE_CERTIFICATE_FAILED = 30,
        ACT_ERROR_CHECK_EXIST_VEHICLE_PRIVATE_KEY_FAILED = 31,
        ACT_ERROR_CHECK_EXIST_TEMP_VEHICLE_CRT_FAILED = 32,
        ACT_ERROR_CHECK_EXIST_TEMP_VEHICLE_PRIVK_FAILED = 33,
        ACT_ERROR_CHECK_EXIST_TEMP_VEHICLE_PUBLK_FAILED = 34,
        ACT_ERROR_REMOVING_VEHICLE_CERTIFICATE_FAILED = 35,
        ACT_ERROR_REMOVING_VEHICLE_PRIVATE_KEY_FAILED = 36,
        ACT_ERROR_REMOVING_TEMP_VEHICLE_CRT_FAILED = 37,
        ACT_ERROR_REMOVING_TEMP_VEHICLE_PRIVK_FAILED = 38,
        ACT_ERROR_REMOVING_TEMP_VEHICLE_PUBLK_FAILED = 39,
        ACT_ERROR_ACT_REMOVING_DATA_TYPE_NOT_SET = 40,
        ACT_ERROR_CONTR_IDX_OUT_OF_RANGE_OR_NOT_SET_YET = 41,
        // From here on there is one code for each kind of request, not for each object.
        ACT_ERROR_REV_ALL_CA_ROOT_CRT_FUNC_CALL_FAILED = 42,
        ACT_ERROR_REV_SPECIFIC_CONTRACT_FUNC_CALL_FAILED = 43,
        ACT_ERROR_REV_ALL_CONTRACTS_FUNC_CALL_FAILED = 44,
        ACT_ERROR_REV_ALL_VEHICLE_DATA_FUNC_CALL_FAILED = 45,
        ACT_ERROR_REV_ALL_TEE_OBJ_FUNC_CALL_FAILED = 46,
    };

    static std::unique_ptr<CCHActBuilder_RevocationData> make();

    bool Execute() override;
    bool Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) override;
    std::uint8_t GetErrorType() const { return m_protocol.ErrorCode(); }

    // For the work: sets the code and writes the action line.
    void SetErrorType(std::uint8_t code) { m_protocol.Report(code); }
    REVOCATION_DATA_TYPE GetRevocationType() const { return m_revocation_type; }
    std::uint8_t GetContractIndex() const { return m_contr_memory_idx; }

private:
    friend class CCHActBuilder_RevocationData;
    CCHAct_RevocationData();
    bool CheckInputs();

    CCH_ActionProtocol m_protocol;
    std::uint8_t m_contr_memory_idx;
    REVOCATION_DATA_TYPE m_revocation_type;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
