/*
 * Selects the next PnC state from the current one. TransitionsOfState yields the ordered
 * candidates, CheckToPerformTransitionsList tests them against their condition lists, and the
 * first that fits wins. The candidate lists are filled once by InitBuildingTransitions and must
 * exist before a search can succeed; the conditions come from the base class. The search only
 * reports its result and leaves the current state unchanged.
 */
#include "pnc_state/CStateMachinePnCTransitions.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_pnc_trans {
namespace {

using State = CStateMachinePnCBase::ESMPncStateType;

constexpr std::size_t kFirstState = static_cast<std::size_t>(State::ESMPncStatus_InitialTrustAnchorNotReady);
constexpr std::size_t kLastState = static_cast<std::size_t>(State::ESMPncStatus_PnC_Ready_and_Inactive);

}  // namespace

CStateMachinePnCTransitions::CStateMachinePnCTransitions()
    : m_logger(ara::log::CreateLogger("TRAN", " State Machine PnC Transitions")) {}

void CStateMachinePnCTransitions::InitBuildingTransitions() {
    if (m_transitions_built) {
        m_logger.LogInfo()
            << "CStateMachinePnCTransitions::InitBuildingTransitions: warning - transitions list containers are "
               "already builded!";
        return;
    }
    // Entry 0 belongs to state 1, and so on. A state lists itself too, so it can be confirmed when
    // nothing has changed.
    m_transitions[0] = {State::ESMPncStatus_PnC_NotReady, State::ESMPncStatus_InitialTrustAnchorNotReady};
    // The ready states must precede Enabled: their conditions include all of Enabled's, so Enabled
    // placed first would hide them.
    m_transitions[1] = {State::ESMPncStatus_PnC_Ready_and_Active, State::ESMPncStatus_PnC_Ready_and_Inactive,
                        State::ESMPncStatus_PnC_Enabled, State::ESMPncStatus_PnC_NotReady,
                        State::ESMPncStatus_InitialTrustAnchorNotReady};
    m_transitions[2] = {State::ESMPncStatus_PnC_Ready_and_Active, State::ESMPncStatus_PnC_Ready_and_Inactive,
                        State::ESMPncStatus_PnC_Enabled, State::ESMPncStatus_PnC_NotReady};
    // Example: the switch is on and the contract has become invalid. Inactive fails on the switch,
    // Active on the contract, and Enabled is chosen if the PE root, vehicle certificate and trust
    // anchors are still valid.
    m_transitions[3] = {State::ESMPncStatus_PnC_Ready_and_Inactive, State::ESMPncStatus_PnC_Ready_and_Active,
                        State::ESMPncStatus_PnC_Enabled};
    m_transitions[4] = {State::ESMPncStatus_PnC_Ready_and_Active, State::ESMPncStatus_PnC_Ready_and_Inactive,
                        State::ESMPncStatus_PnC_Enabled};
    m_transitions_built = true;
}

// Compares the answer with the expected one, so a false answer passes where false is expected. An
// exception counts as failed whatever was expected, and is logged instead of leaving the check.
bool CStateMachinePnCTransitions::CheckCondition(bool expected, const Condition& condition) const {
    const char* const negation = expected ? "" : " - negation_exp";
    try {
        // An empty std::function throws std::bad_function_call, which the first handler logs apart
        // from errors raised by the question itself.
        return condition() == expected;
    } catch (const std::bad_function_call& error) {
        m_logger.LogInfo() << "CStateMachinePnCTransitions::CheckConditionsList" << negation
                           << " - check cond.std::function INVALID, err =" << error.what();
    } catch (...) {
        m_logger.LogInfo() << "CStateMachinePnCTransitions::CheckConditionsList" << negation
                           << " - check cond.std::function exception!";
    }
    return false;
}

bool CStateMachinePnCTransitions::CheckConditionsList(const ConditionsList& conditions) const {
    // std::all_of is true for an empty range, so without this test a state whose conditions were
    // not built would be accepted.
    if (conditions.empty()) {
        return false;
    }
    return std::all_of(conditions.begin(), conditions.end(),
                       [this](const auto& entry) { return CheckCondition(entry.first, entry.second); });
}

bool CStateMachinePnCTransitions::CheckToPerformTransitionsList(const TransitionsList& candidates,
                                                                ESMPncStateType& result) const {
    // Reset first, so a failed search leaves Unknown in the result and not the caller's earlier
    // value.
    result = State::ESMPncStatus_Unknown;
    if (candidates.empty()) {
        m_logger.LogInfo() << "CStateMachinePnCTransitions::CheckToPerformTransitionsList: warning - transitions list "
                              "is empty!";
        return false;
    }
    for (const auto candidate : candidates) {
        const auto target = static_cast<std::size_t>(candidate);
        // Keeps Unknown and out-of-range values away from ConditionsOfState, whose exception would
        // not be caught here.
        if (target < kFirstState || target > kLastState) {
            continue;
        }
        if (CheckConditionsList(ConditionsOfState(target))) {
            result = candidate;
            return true;
        }
    }
    return false;
}

const CStateMachinePnCTransitions::TransitionsList& CStateMachinePnCTransitions::TransitionsOfState(
    ESMPncStateType current) const {
    // Unknown (0) is raised to 1 and so shares the first state's candidates; without this, index -
    // 1 would wrap and at() would throw.
    const auto index = std::max(static_cast<std::size_t>(current), kFirstState);
    return m_transitions.at(index - 1);
}

}  // namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_pnc_trans
