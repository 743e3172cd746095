#pragma once

#include <array>
#include <atomic>
#include <forward_list>
#include <functional>
#include <memory>
#include <utility>

#include "certificate_handler/CCH_SM_PNC_AbstractInterface.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_pnc_trans {

// The conditions of the five PnC states, each a list of (expected answer,
// question) pairs that must all hold. The questions go to the contract
// certificate handler at the moment they are asked, or read the user's
// activation switch.
class CStateMachinePnCConditions {
public:
    using Condition = std::function<bool()>;
    // First: the answer the condition must give.
    using ConditionsList = std::forward_list<std::pair<bool, Condition>>;

    CStateMachinePnCConditions();
    virtual ~CStateMachinePnCConditions() = default;

    // Sets the seven conditions; false (logged) without a handler.
    bool BuildConditionsFnc();
    // Builds the conditions and the five lists; the conditions-ready flag
    // tells whether both succeeded.
    void InitBuildingConditions();
    // False (logged) when the handler or a condition is missing.
    bool BuildConditionsListContainers();

protected:
    // The list of target state 1 to 5.
    const ConditionsList& ConditionsOfState(std::size_t target_state) const;

    std::shared_ptr<pnc_contr_certif::pnc_contr_certif_intf::CCH_SM_PNC_AbstractInterface> m_CCHandler;
    // Written by SetPnCActive under the PnC-active lock, read here under the
    // state-machine lock only: atomic so the read is no data race.
    std::atomic<bool> m_pnc_is_active{true};

private:
    // A question to the handler; throws when there is none, which fails the
    // condition's list.
    template <typename Query>
    Condition AskHandler(Query query) const;

    Condition m_trust_anchor_valid;
    Condition m_vehicle_crt_and_key_valid;
    Condition m_vehicle_crt_or_pe_root_missing;
    Condition m_v2g_root_valid;
    Condition m_pe_root_valid;
    Condition m_contract_valid;
    Condition m_pnc_active;
    std::array<ConditionsList, 5> m_conditions;
    bool m_conditions_ready = false;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_pnc_trans
