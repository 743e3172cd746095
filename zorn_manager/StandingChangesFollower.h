#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "app/CyclicTimer.h"
#include "certificate_handler/StandingChangesRetry.h"

namespace pnc::pnc_zorn::mngr {

// The bounded retry of the token changes that stand under their records in
// the running process (CCH_ManagerInterface::FinishStandingChanges): every
// period, on a thread of its own, `follow` runs, so that a change the token
// stopped is carried out once the token allows, without waiting for a
// request that needs its credentials or for the next start. What `follow`
// throws is logged and goes no further.
class StandingChangesFollower {
public:
    // The contract certificate handler waits as long after a failed try
    // before it tries the same records again, and longer after each.
    static constexpr std::chrono::milliseconds kPeriod =
        pnc_service::pnc_contr_certif::StandingChangesRetry::kFirstWait;

    StandingChangesFollower(std::chrono::milliseconds period, std::function<void()> follow);
    // Waits for a `follow` in progress, then ends the thread.
    ~StandingChangesFollower();
    // A copy would run the retry twice.
    StandingChangesFollower(const StandingChangesFollower&) = delete;
    StandingChangesFollower& operator=(const StandingChangesFollower&) = delete;

private:
    pnc::pnc_common::pnc_cyclic_timer::CyclicTimer m_timer;
    // Last: it runs once everything above is built.
    std::thread m_thread;
};

}  // namespace pnc::pnc_zorn::mngr
