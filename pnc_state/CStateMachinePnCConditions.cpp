/*
 * Builds the questions that decide which PnC state fits, and groups them into one list per target
 * state. InitBuildingConditions first creates the single conditions, then copies them into the
 * lists, so that order is required. Nothing is evaluated here: the lists hold callables, and the
 * handler or the activation switch is consulted when the transition check runs them.
 */
#include "pnc_state/CStateMachinePnCConditions.h"

#include <stdexcept>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_pnc_trans {

CStateMachinePnCConditions::CStateMachinePnCConditions()
    : m_logger(ara::log::CreateLogger("COND", " State Machine PnC Conditions")) {
    m_logger.LogInfo() << "CStateMachinePnCConditions::CStateMachinePnCConditions ctor!";
}

template <typename Query>
CStateMachinePnCConditions::Condition CStateMachinePnCConditions::AskHandler(Query query) const {
    // Captures the object rather than the handler, so each call uses whatever handler is set at
    // that moment. The object must outlive the callable.
    return [this, query] {
        // Calling a member function through a null pointer is undefined; the exception turns a
        // missing handler into a failed check, even where the expected answer is false.
        if (!m_CCHandler) {
            throw std::logic_error("no contract certificate handler");
        }
        return ((*m_CCHandler).*query)();
    };
}

bool CStateMachinePnCConditions::BuildConditionsFnc() {
    if (!m_CCHandler) {
        m_logger.LogInfo() << "CStateMachinePnCConditions::BuildConditionsFnc: - FAILED!";
        return false;
    }
    using Handler = pnc_contr_certif::pnc_contr_certif_intf::CCH_SM_PNC_AbstractInterface;
    m_trust_anchor_valid = AskHandler(&Handler::SM_PNC_AllInitialTrustAnchorValid);
    m_vehicle_crt_and_key_valid = AskHandler(&Handler::SM_PNC_VehicleCrtAndKeyValid);
    m_vehicle_crt_or_pe_root_missing = AskHandler(&Handler::SM_PNC_VehicleCrt_Or_CARootCrtPE_isMissing);
    m_v2g_root_valid = AskHandler(&Handler::SM_PNC_AtLeastOneRootCACertificatesValid_V2G);
    m_pe_root_valid = AskHandler(&Handler::SM_PNC_AtLeastOneRootCACertificatesValid_PE);
    m_contract_valid = AskHandler(&Handler::SM_PNC_AtLeastOneContractCertificatesValid);
    m_pnc_active = [this] { return m_pnc_is_active.load(); };
    return true;
}

void CStateMachinePnCConditions::InitBuildingConditions() {
    m_conditions_ready = BuildConditionsFnc();
    // When the first step fails, the lists keep their earlier content, which is empty before the
    // first successful build.
    if (m_conditions_ready) {
        m_conditions_ready = BuildConditionsListContainers();
    }
}

bool CStateMachinePnCConditions::BuildConditionsListContainers() {
    // A std::function tests false while empty, so this also catches a call made before the
    // conditions were set.
    const bool complete = m_CCHandler && m_trust_anchor_valid && m_vehicle_crt_and_key_valid &&
                          m_vehicle_crt_or_pe_root_missing && m_v2g_root_valid && m_pe_root_valid &&
                          m_contract_valid && m_pnc_active;
    if (!complete) {
        m_logger.LogInfo() << "CStateMachinePnCConditions::BuildConditionsListContainers: - FAILED!";
        return false;
    }
    // Checked in this order; the first that fails ends the check.
    m_conditions[0] = {{false, m_trust_anchor_valid}};
    // Shares the trust anchor requirement with the later lists but expects something missing,
    // while list 0 expects the anchors to be invalid.
    m_conditions[1] = {{true, m_vehicle_crt_or_pe_root_missing}, {true, m_trust_anchor_valid}};
    m_conditions[2] = {{true, m_pe_root_valid}, {true, m_vehicle_crt_and_key_valid}, {true, m_trust_anchor_valid}};
    // Differs from the next list only in the expected switch value, so one switch reading can
    // satisfy just one of them. Putting the switch first spares the handler queries when it does
    // not match.
    m_conditions[3] = {{true, m_pnc_active},     {true, m_contract_valid},
                       {true, m_pe_root_valid},  {true, m_v2g_root_valid},
                       {true, m_vehicle_crt_and_key_valid}, {true, m_trust_anchor_valid}};
    m_conditions[4] = {{false, m_pnc_active},    {true, m_contract_valid},
                       {true, m_pe_root_valid},  {true, m_v2g_root_valid},
                       {true, m_vehicle_crt_and_key_valid}, {true, m_trust_anchor_valid}};
    return true;
}

const CStateMachinePnCConditions::ConditionsList& CStateMachinePnCConditions::ConditionsOfState(
    std::size_t target_state) const {
    // States count from 1 and the array from 0: state 3 reads entry 2. State 0 wraps to a huge
    // index and, like 6, makes at() throw std::out_of_range.
    return m_conditions.at(target_state - 1);
}

}  // namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_pnc_trans
