#pragma once

// Every command number of the diagnostics, written out from the failure-cause
// catalogue: what its operation queues, logs, sets, counts, clears and reports.

#include <functional>
#include <string>
#include <vector>

#include "diagnostics/DiagInterface.h"

namespace pnc::diag::test {

// What one command number does when its operation is called (setters with ERROR_ACTIVE).
struct CommandRow {
    int command = 0;
    // Calls the operation; a setter with the status, a resetter without it. Empty: no operation queues the number.
    std::function<void(DiagInterface&, pnc_diag_utilities::ERROR_STATUS)> call;
    std::string queuedLog;                    // empty: queued without a line
    int cause = -1;                           // the flag it sets to 1
    int counter = -1;                         // the counter it raises
    std::string failedDtc;                    // the DTC instance it reports failed
    int firstCleared = 0;                     // the flags it clears
    int clearedCount = 0;
    std::string passedDtc;  // the DTC instance it reports passed

    CommandRow QueuedSilently() const;
    CommandRow QueuedAs(const std::string& text) const;
};

// Every command number in order; each setter comes before the resetter of its group.
const std::vector<CommandRow>& Catalogue();

}  // namespace pnc::diag::test
