#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "certificate_handler/CCH_ActionInterface.h"
#include "certificate_handler/CCH_ActionProtocol.h"
#include "crypto/FragmentData.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

class CCHActBuilder_ContrValidateFragments;

// Checks that the four signed elements of a contract installation response,
// each re-encoded as an EXI fragment, hash to the digests of the signature.
class CCHAct_ContrValidateFragments : public pnc_contr_certif_intf::CCH_ActionInterface {
public:
    enum ACT_ERROR_CONTR_VALIDATE_FRAGMENTS : std::uint8_t {
        ACT_NO_ERROR = 0,
        ACT_NOT_YET_EXECUTED = 1,
        ACT_ERROR_LOGISTIC_TYPE = 2,
        ACT_ERROR_INVALID_INPUT_DATA = 3,
        ACT_ERROR_INTERNAL_IMPL_NULL = 4,
        ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE = 5,
        ACT_ERROR_FRAGMENTS_DATA_MISSING = 6,
        ACT_ERROR_VOID_ELEMENT_EXI_FRAGM = 7,
        ACT_ERROR_ELEMENT_EXI_FRAGM_SIZE_EXCEED = 8,
        ACT_ERROR_VOID_ELEMENT_DIGEST_FRAGM = 9,
        ACT_ERROR_ELEMENT_DIGEST_FRAGM_SIZE_EXCEED = 10,
        ACT_ERROR_FRAGMENTS_WRONG_NR = 11,
        ACT_ERROR_ONE_OF_FRAGMENTS_NOT_VALID = 12,
        ACT_ERROR_MISSING_INPUT_DATA = 13,
    };
    using Fragments = std::array<pnc_utilities::cryptolib_objects::FragmentData_, 4>;

    static std::unique_ptr<CCHActBuilder_ContrValidateFragments> make();

    bool Execute() override;
    bool Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) override;
    std::uint8_t GetErrorType() const { return m_protocol.ErrorCode(); }

    // Unset index, empty fragments and not executed; the error code stays.
    void Init();

    // For the work: sets the code and writes the action line.
    void SetErrorType(std::uint8_t code) { m_protocol.Report(code); }
    const Fragments& GetFragmentsData() const { return m_fragments; }

private:
    friend class CCHActBuilder_ContrValidateFragments;
    CCHAct_ContrValidateFragments();
    bool CheckInputs();

    CCH_ActionProtocol m_protocol;
    std::uint8_t m_contr_memory_idx;
    Fragments m_fragments;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
