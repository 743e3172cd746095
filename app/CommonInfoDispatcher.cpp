/*
 * Answers information requests by kind from weakly held providers and adds a cache for the
 * authentic time. The first such request reads the provider, and its result is repeated until
 * StopInitCrtValidationPhaseAuthTime is called. The next request reads afresh, and from then on
 * each reading is reused for one cache period, whose end a timer thread signals by clearing a
 * flag. m_dispatcher_mutex covers requests and the handling of that thread; m_cache_mutex covers
 * only the flag, which the timer thread writes too.
 */
#include "app/CommonInfoDispatcher.h"

#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_common::info_dispatcher {

using pnc::pnc_common::pnc_timer::CTimer;

CommonInfoDispatcher::CommonInfoDispatcher(token, std::chrono::milliseconds cachePeriod)
    : ResetUseOfAuthentictimeCash([this] {
          // Only m_cache_mutex may be taken here: this runs on the cache thread, which
          // Stop_thread_and_cash_timer joins while its caller holds m_dispatcher_mutex, so locking
          // that one would deadlock.
          std::lock_guard<std::mutex> lock(m_cache_mutex);
          m_logger.LogInfo() << "CommonInfoDispatcher::ResetUseOfAuthentictimeCash callback for timeout event!";
          m_use_authentictime_cache = false;
      }),
      m_cache_period(cachePeriod),
      m_cache_timer(std::make_unique<CTimer>()),
      m_logger(ara::log::CreateLogger("CIFD", "Common Info Dispatcher")) {
    m_logger.LogInfo() << "CommonInfoDispatcher Ctor - init";
}

CommonInfoDispatcher::~CommonInfoDispatcher() {
    std::lock_guard<std::mutex> lock(m_dispatcher_mutex);
    Stop_thread_and_cash_timer();
}

void CommonInfoDispatcher::AddInfo(InfoKind&& type, std::weak_ptr<CommonInfoDispatcherIntf> provider) {
    std::lock_guard<std::mutex> lock(m_dispatcher_mutex);
    m_providers[type] = std::move(provider);
}

bool CommonInfoDispatcher::GetInfoData(boost::any& out, InfoKind&& type) const {
    // Stays held during the provider's GetInfo, so a provider must not call back into AddInfo or
    // GetInfoData on the same thread: std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_dispatcher_mutex);
    if (type != InfoKind::E_CIDT_AuthenticTime) {
        return GetInfoData(out, type, "GetInfoData", __LINE__);
    }
    switch (m_crt_validation_phase) {
        case ATIP_NotStarted:
            return ProcessAutehntictimeInfo_ATIP_NotStarted(out, type);
        case ATIP_Started:
            return ProcessAutehntictimeInfo_ATIP_Started(out, type);
        default:
            return ProcessAutehntictimeInfo_ATIP_Ended(out, type);
    }
}

bool CommonInfoDispatcher::First_authentictime_availability() const {
    const bool available = m_first_authentictime_availability;
    m_logger.LogInfo()
        << "CommonInfoDispatcher::First_authentictime_availability requested the m_first_authentictime_availability = "
        << available;
    return available;
}

void CommonInfoDispatcher::StopInitCrtValidationPhaseAuthTime() {
    std::lock_guard<std::mutex> lock(m_dispatcher_mutex);
    // Only sets the flag; the phase moves at a later authentic time request. Set before any
    // request, it lets the first one read the provider as ATIP_NotStarted and the second read it
    // again as ATIP_Started.
    m_end_of_initial_phase = true;
}

void CommonInfoDispatcher::EndAllStaff() {
    std::lock_guard<std::mutex> lock(m_dispatcher_mutex);
    Stop_thread_and_cash_timer();
    // Destroyed only after the join, because the cache thread works through a raw pointer to it.
    m_cache_timer.reset();
    Write_value_use_authentictime_info_cash(false);
}

bool CommonInfoDispatcher::Read_value_use_authentictime_info_cash() const {
    std::lock_guard<std::mutex> lock(m_cache_mutex);
    return m_use_authentictime_cache;
}

void CommonInfoDispatcher::Write_value_use_authentictime_info_cash(bool value) const {
    std::lock_guard<std::mutex> lock(m_cache_mutex);
    m_use_authentictime_cache = value;
}

void CommonInfoDispatcher::ResetForTests(std::chrono::milliseconds cachePeriod) {
    std::lock_guard<std::mutex> lock(m_dispatcher_mutex);
    // Joined first, as the cache thread reads m_cache_period, which changes below.
    Stop_thread_and_cash_timer();
    m_providers.clear();
    m_cached_authentictime = boost::any();
    m_authentictime_is_valid = false;
    m_first_authentictime_availability = false;
    Write_value_use_authentictime_info_cash(false);
    m_end_of_initial_phase = false;
    m_crt_validation_phase = ATIP_NotStarted;
    m_cache_period = cachePeriod;
    m_cache_timer = std::make_unique<CTimer>();
}

bool CommonInfoDispatcher::GetInfoData(boost::any& out, InfoKind type, const std::string& caller,
                                       unsigned short line) const {
    const auto entry = m_providers.find(type);
    const auto provider = entry == m_providers.end() ? nullptr : entry->second.lock();
    if (provider) {
        try {
            if (provider->GetInfo(out, InfoKind{type})) {
                return true;
            }
        } catch (...) {
            m_logger.LogError() << caller << "call from line: " << line << " -> GetInfoData [priv] EXCEPTION!";
        }
    }
    // Reached as well when GetInfo returned false or threw; a throw therefore leaves two log
    // lines.
    m_logger.LogError() << caller << "call from line: " << line
                        << " -> GetInfoData [priv] FAILED - The corresponding provider is null or was not mapped!";
    return false;
}

bool CommonInfoDispatcher::ProcessAutehntictimeInfo_ATIP_NotStarted(boost::any& out, InfoKind type) const {
    const bool answer = GetInfoData(out, type, "ProcessAutehntictimeInfo_ATIP_NotStarted", __LINE__);
    m_authentictime_is_valid = answer;
    m_first_authentictime_availability = answer;
    if (answer) {
        m_cached_authentictime = out;
    }
    // Moves on even after a failed reading, so later requests repeat that failure without asking
    // the provider until StopInitCrtValidationPhaseAuthTime is called.
    m_crt_validation_phase = ATIP_Started;
    return answer;
}

bool CommonInfoDispatcher::ProcessAutehntictimeInfo_ATIP_Started(boost::any& out, InfoKind type) const {
    if (!m_end_of_initial_phase) {
        if (m_authentictime_is_valid) {
            out = m_cached_authentictime;
        }
        return m_authentictime_is_valid;
    }
    const bool answer = GetInfoData(out, type, "ProcessAutehntictimeInfo_ATIP_Started", __LINE__);
    KeepReading(answer, out);
    m_crt_validation_phase = ATIP_Ended;
    return answer;
}

bool CommonInfoDispatcher::ProcessAutehntictimeInfo_ATIP_Ended(boost::any& out, InfoKind type) const {
    // A failed reading is reused like a good one. With a period of 1000 ms and a failure at 0 ms,
    // a request at 400 ms returns false without asking the provider, and one at 1200 ms asks
    // again.
    if (Read_value_use_authentictime_info_cash()) {
        if (m_authentictime_is_valid) {
            out = m_cached_authentictime;
        }
        return m_authentictime_is_valid;
    }
    const bool answer = GetInfoData(out, type, "ProcessAutehntictimeInfo_ATIP_Ended", __LINE__);
    KeepReading(answer, out);
    return answer;
}

void CommonInfoDispatcher::KeepReading(bool valid, const boost::any& value) const {
    // After a failure the older value stays stored, but the false flag keeps it from being handed
    // out.
    m_authentictime_is_valid = valid;
    if (valid) {
        m_cached_authentictime = value;
    }
    // Without a cache timer (after EndAllStaff) nothing would end the cache
    // period, so the reading is not reused.
    if (m_cache_timer) {
        Start_thread_and_cash_timer();
    }
}

void CommonInfoDispatcher::Start_thread_and_cash_timer() const {
    // The old cache thread is joined before the flag is set, so its expiry
    // cannot clear the flag of the new period.
    Stop_thread_and_cash_timer();
    // Set before the thread starts: a very short period could otherwise expire first, and the flag
    // set afterwards would stay on with nothing left to clear it.
    Write_value_use_authentictime_info_cash(true);
    CTimer* timer = m_cache_timer.get();
    timer->Arm();
    m_cache_thread = std::thread([this, timer] {
        pnc::platform::NameThisThread("pnc-info-cache");
        timer->Start(m_cache_period, ResetUseOfAuthentictimeCash);
    });
}

void CommonInfoDispatcher::Stop_thread_and_cash_timer() const {
    // Stop comes before the join, which would otherwise wait out the rest of the period.
    if (m_cache_timer) {
        m_cache_timer->Stop();
    }
    if (m_cache_thread.joinable()) {
        m_cache_thread.join();
    }
}

}  // namespace pnc::pnc_common::info_dispatcher
