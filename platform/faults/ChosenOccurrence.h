#pragma once

#include <atomic>

namespace pnc::platform {

// One kind of event counted from 1 on, of which the one numbered as chosen
// (none at first) is to fail, alone or with every one after it: how the fault
// points let tests that run the components in their own process choose the
// step that fails.
class ChosenOccurrence {
public:
    // Starts the count again; 0 chooses none.
    void Choose(unsigned long number, bool later_ones);
    // Counts one event: whether it is to fail.
    bool Next();
    unsigned long Counted() const { return m_counted; }

private:
    std::atomic<unsigned long> m_counted{0};
    std::atomic<unsigned long> m_chosen{0};
    std::atomic<bool> m_later_ones{false};
};

}  // namespace pnc::platform
