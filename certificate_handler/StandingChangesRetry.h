#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/TokenChangeRecords.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif {

// When the running process tries again the token changes that stand under
// their records (CContractsCertificatesHandler::FinishStandingChanges, before
// a signing and on the zorn manager's retry). Records that changed since the
// last try are tried at once; after a try that failed, the same records wait,
// twice as long after each failed try, from the first wait up to
// kLongestWaits times it (10 s up to 320 s), so that a fault that lasts costs
// a few tries, not one every period and signing. A record that cannot be
// read is no change to try: it is reported once, and the next start removes
// it; so is a reason that holds the records back. Safe to call from several
// threads.
class StandingChangesRetry {
public:
    using Clock = std::chrono::steady_clock;
    using Records = std::map<std::string, std::string>;
    static constexpr std::chrono::milliseconds kFirstWait{10000};
    static constexpr int kLongestWaits = 32;

    explicit StandingChangesRetry(std::chrono::milliseconds first_wait = kFirstWait);

    // The wait after the first failed try; the longest is kLongestWaits
    // times it.
    void SetFirstWait(std::chrono::milliseconds first_wait);
    // The readable records that stand and whose change is not in progress
    // in this process; empty when the records cannot be read. Each record
    // that cannot be read is reported once, with a warning.
    Records Standing(pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                     const std::shared_ptr<pnc::pnc_common::TokenChangeRecords>& records,
                     const ara::log::Logger& logger);
    // Whether the records are to be tried now.
    bool Due(const Records& standing, Clock::time_point now = Clock::now()) const;
    // Whether a try of the records repeats one that failed with the same
    // records: what it says was said before.
    bool Repeats(const Records& standing) const;
    // A try that left `standing` (none: it finished them all).
    void Tried(const Records& standing, Clock::time_point now = Clock::now());
    // How many tries of the same records failed in a row; 0 after one that
    // finished them.
    std::size_t FailedTries() const;
    // The wait before the next try of the records that the last try left.
    std::chrono::milliseconds Wait() const;
    // The records are held back for `reason` (a displaced token folder):
    // said once for each reason, with a warning, whether or not the try
    // repeats one that failed.
    void HeldBack(const std::string& reason, const ara::log::Logger& logger);

private:
    std::chrono::milliseconds WaitAfter(std::size_t failed) const;

    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_first_wait;
    Records m_failed;
    std::size_t m_failed_tries = 0;
    Clock::time_point m_next_try{};
    // Names and texts of the records reported as unreadable.
    std::set<std::pair<std::string, std::string>> m_reported;
    // The reasons said for holding the records back.
    std::set<std::string> m_held_back;
};

}  // namespace pnc::pnc_service::pnc_contr_certif
