/*
 * Numbers events with an atomic counter and tells which of them are to fail.
 */
#include "platform/faults/ChosenOccurrence.h"

namespace pnc::platform {

void ChosenOccurrence::Choose(unsigned long number, bool later_ones) {
    // No number is chosen while the count restarts, so an event that looks meanwhile does not
    // fail.
    m_chosen = 0;
    m_counted = 0;
    m_later_ones = later_ones;
    m_chosen = number;
}

bool ChosenOccurrence::Next() {
    const unsigned long number = ++m_counted;
    const unsigned long chosen = m_chosen;
    // With 3 chosen, event 3 fails; with m_later_ones, 4, 5 and so on as well.
    return chosen != 0 && (number == chosen || (m_later_ones && number > chosen));
}

}  // namespace pnc::platform
