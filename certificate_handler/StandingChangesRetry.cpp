/*
 * Decides when token changes left under their records are tried again, and keeps repeated warnings
 * out of the log. A caller gets the current set from Standing, asks Due, makes its try, and passes
 * what is still left to Tried, which sets the next time. The set of the last failed try, its count
 * and the next time share one mutex with the sets of warnings already given.
 */
#include "certificate_handler/StandingChangesRetry.h"

#include <algorithm>
#include <utility>

#include "crypto/TokenChange.h"
#include "crypto/TokenChangeInProgress.h"

namespace pnc::pnc_service::pnc_contr_certif {

StandingChangesRetry::StandingChangesRetry(std::chrono::milliseconds first_wait) : m_first_wait(first_wait) {}

// A time already set in m_next_try is not moved; the new value counts from the next failed try,
// though Wait reports by it at once.
void StandingChangesRetry::SetFirstWait(std::chrono::milliseconds first_wait) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_first_wait = first_wait;
}

StandingChangesRetry::Records StandingChangesRetry::Standing(
    pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
    const std::shared_ptr<pnc::pnc_common::TokenChangeRecords>& records, const ara::log::Logger& logger) {
    Records standing;
    const auto stored = records ? records->TokenChanges() : std::nullopt;
    if (!stored) {
        return standing;
    }
    for (const auto& [name, record] : *stored) {
        // Checked before the record is parsed, so a change in progress is neither returned nor
        // reported as unreadable.
        if (pnc::pnc_common::TokenChangeInProgress::Holds(name)) {
            continue;
        }
        // The parsed change serves only as a test of readability. The record's text is kept, so
        // Due also notices a record rewritten under the same name.
        if (pnc::pnc_common::TokenChange::FromRecord(wrapper, records, name, record)) {
            standing.emplace(name, record);
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Keyed by name and text: the same name with another unreadable text is reported again.
        if (m_reported.emplace(name, record).second) {
            logger.LogWarn() << "Token change of " << name
                             << " stands under a record that cannot be read: it is not carried out, and the next "
                                "start removes the record";
        }
    }
    return standing;
}

bool StandingChangesRetry::Due(const Records& standing, Clock::time_point now) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return standing != m_failed || now >= m_next_try;
}

bool StandingChangesRetry::Repeats(const Records& standing) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed_tries > 0 && standing == m_failed;
}

void StandingChangesRetry::Tried(const Records& standing, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (standing.empty()) {
        m_failed.clear();
        m_failed_tries = 0;
        return;
    }
    // Must compare before m_failed is overwritten. If two records fail and one of them remains
    // after the next try, the set differs and the count starts again at 1.
    m_failed_tries = standing == m_failed ? m_failed_tries + 1 : 1;
    m_failed = standing;
    m_next_try = now + WaitAfter(m_failed_tries);
}

std::size_t StandingChangesRetry::FailedTries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed_tries;
}

std::chrono::milliseconds StandingChangesRetry::Wait() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return WaitAfter(m_failed_tries);
}

void StandingChangesRetry::HeldBack(const std::string& reason, const ara::log::Logger& logger) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_held_back.insert(reason).second) {
        logger.LogWarn() << "Token changes that stand under their records are held back: " << reason
                         << "; the token is not changed";
    }
}

// Takes no lock, as its callers already hold m_mutex, which is not recursive.
std::chrono::milliseconds StandingChangesRetry::WaitAfter(std::size_t failed) const {
    if (failed == 0) {
        return std::chrono::milliseconds::zero();
    }
    auto wait = m_first_wait;
    // With a first wait of 10 s, one failure gives 10 s, two give 20 s and six give 320 s.
    // Stopping at the limit also keeps a high count from overflowing the wait.
    for (std::size_t doubled = 1; doubled < failed && wait < m_first_wait * kLongestWaits; ++doubled) {
        wait *= 2;
    }
    return std::min(wait, m_first_wait * kLongestWaits);
}

}  // namespace pnc::pnc_service::pnc_contr_certif
