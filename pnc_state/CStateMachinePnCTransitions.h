#pragma once

#include <array>
#include <forward_list>

#include "pnc_state/CStateMachinePnCBase.h"
#include "pnc_state/CStateMachinePnCConditions.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_pnc_trans {

// Which states may follow the current one, in the order they are tried: the
// first candidate whose conditions hold wins.
class CStateMachinePnCTransitions : public CStateMachinePnCConditions {
public:
    using ESMPncStateType = CStateMachinePnCBase::ESMPncStateType;
    using TransitionsList = std::forward_list<ESMPncStateType>;

    CStateMachinePnCTransitions();
    ~CStateMachinePnCTransitions() override = default;

    // Builds the candidate lists once; a second call only logs a warning.
    void InitBuildingTransitions();
    // True when every condition gives its expected answer; an empty list, an
    // empty or a throwing condition fails.
    bool CheckConditionsList(const ConditionsList& conditions) const;
    // The first candidate whose conditions hold, in `result`; false with
    // `result` 0 when none does.
    bool CheckToPerformTransitionsList(const TransitionsList& candidates, ESMPncStateType& result) const;

protected:
    // The candidates of a current state 0 to 5 (0 shares the list of 1).
    const TransitionsList& TransitionsOfState(ESMPncStateType current) const;

private:
    bool CheckCondition(bool expected, const Condition& condition) const;

    std::array<TransitionsList, 5> m_transitions;
    bool m_transitions_built = false;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_pnc_trans
