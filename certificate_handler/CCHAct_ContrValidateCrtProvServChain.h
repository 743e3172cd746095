/*
 * Declares the action that checks a provisioning chain, with its result codes. The builder fills
 * the private inputs, Execute runs the input test and the visitor through m_protocol, and
 * GetErrorType gives the code afterwards. The visitor reads the chain and reports back through the
 * public methods.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "certificate_handler/CCH_ActionInterface.h"
#include "certificate_handler/CCH_ActionProtocol.h"
#include "certificate_handler/CCH_ByteStrings.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// A forward declaration is enough for the return type of make() and avoids a cycle, as the
// builder's header includes this one.
class CCHActBuilder_ContrValidateCrtProvServChain;

// Checks that the provisioning service's certificate chain of a contract
// installation response is valid now and leads to an installed V2G root.
class CCHAct_ContrValidateCrtProvServChain : public pnc_contr_certif_intf::CCH_ActionInterface {
public:
    // The values run from 0 without gaps to match the text table in the source file; renumbering
    // one side alone would pair codes with wrong texts.
    enum ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN : std::uint8_t {
        ACT_NO_ERROR = 0,
        ACT_NOT_YET_EXECUTED = 1,
        ACT_ERROR_LOGISTIC_TYPE = 2,
        ACT_ERROR_INVALID_INPUT_DATA = 3,
        ACT_ERROR_INTERNAL_IMPL_NULL = 4,
        ACT_ERROR_PROVISIONING_CRT_CHAIN_MISSING = 5,
        ACT_ERROR_PROV_CRT_CHAIN_VOID_ELEMENT_DATA = 6,
        ACT_ERROR_PROV_CRT_CHAIN_ELEMENT_SIZE_EXCEED = 7,
        ACT_ERROR_PROV_CRT_CHAIN_ELEMENTS_LESS_NR = 8,
        ACT_ERROR_PROV_CRT_CHAIN_ELEMENTS_EXCEED_NR = 9,
        ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE = 10,
        ACT_ERROR_V2G_CA_ROOT_CRT_NOT_AVAILABLE = 11,
        ACT_ERROR_PROV_CRT_TO_X509_FAILED = 12,
        ACT_ERROR_PROV_CRT_VALIDITY_CHECK_FAILED = 13,
        ACT_ERROR_PROV_CRT_PATH_VALIDATION_FAILED = 14,
        ACT_ERROR_MISSING_INPUT_DATA = 15,
    };

    static std::unique_ptr<CCHActBuilder_ContrValidateCrtProvServChain> make();

    bool Execute() override;
    bool Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) override;
    std::uint8_t GetErrorType() const { return m_protocol.ErrorCode(); }

    // For the work: sets the code and writes the action line.
    void SetErrorType(std::uint8_t code) { m_protocol.Report(code); }
    // DER certificates, leaf first.
    const ByteStringList& GetProvisioningChain() const { return m_sa_provisioning_crt_chain; }

private:
    // Lets the builder construct the action and write its inputs, for which there are no public
    // setters.
    friend class CCHActBuilder_ContrValidateCrtProvServChain;
    CCHAct_ContrValidateCrtProvServChain();
    bool CheckInputs();

    CCH_ActionProtocol m_protocol;
    std::uint8_t m_contr_memory_idx;
    ByteStringList m_sa_provisioning_crt_chain;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
