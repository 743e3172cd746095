#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include <boost/any.hpp>

#include "app/CTimer.h"
#include "app/CommonInfoDispatcherIntf.h"
#include "app/SingletonTokenCTOR.h"
#include "common/CommonInfoDataTypeDispatcher.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_common::info_dispatcher {

// Process-wide pull registry: one provider per kind of vehicle information,
// asked on the caller's thread while the dispatcher mutex is held.
//
// Authentic time is special. The first reading (good or bad) is reused for
// every request until StopInitCrtValidationPhaseAuthTime ends the initial
// certificate-validation phase, so the whole start-up validates against one
// time. Afterwards a reading (good or bad) is reused for the cache period
// (2000 ms), bounding how often the provider's blocking service read runs.
// The phase only moves forward: not started, started, ended.
//
// Lock order: dispatcher mutex, then any provider lock, and dispatcher mutex,
// then cache mutex; the cache thread takes only the cache mutex.
class CommonInfoDispatcher
    : public pnc::pnc_common::templates::singletons::SingletonTokenCTOR<CommonInfoDispatcher> {
public:
    using InfoKind = pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
    static constexpr std::chrono::milliseconds kAuthentictimeCachePeriod{2000};

    explicit CommonInfoDispatcher(token, std::chrono::milliseconds cachePeriod = kAuthentictimeCachePeriod);
    // Stops and joins the cache thread if one still runs.
    ~CommonInfoDispatcher() override;

    // Registers the provider of a kind, replacing an earlier one. The
    // dispatcher never keeps a provider alive.
    void AddInfo(InfoKind&& type, std::weak_ptr<CommonInfoDispatcherIntf> provider);

    // Fills `out` with the kind's payload and returns true; false (with a log
    // line, `out` untouched) when no live provider answers.
    bool GetInfoData(boost::any& out, InfoKind&& type) const;

    // Whether the very first authentic-time reading succeeded.
    bool First_authentictime_availability() const;
    // Ends the initial phase: the next authentic-time request reads afresh.
    void StopInitCrtValidationPhaseAuthTime();
    // Stops and joins the cache thread and drops the cache timer; later
    // authentic-time requests ask the provider every time.
    void EndAllStaff();

    bool Read_value_use_authentictime_info_cash() const;
    void Write_value_use_authentictime_info_cash(bool value) const;

    // For tests: back to the state of a fresh process (no providers, phase not
    // started, empty cache, a new cache timer of the given period).
    void ResetForTests(std::chrono::milliseconds cachePeriod = kAuthentictimeCachePeriod);

private:
    enum EAuthentictimeInitPhase : std::uint8_t { ATIP_NotStarted = 0, ATIP_Started = 1, ATIP_Ended = 2 };

    bool GetInfoData(boost::any& out, InfoKind type, const std::string& caller, unsigned short line) const;
    bool ProcessAutehntictimeInfo_ATIP_NotStarted(boost::any& out, InfoKind type) const;
    bool ProcessAutehntictimeInfo_ATIP_Started(boost::any& out, InfoKind type) const;
    bool ProcessAutehntictimeInfo_ATIP_Ended(boost::any& out, InfoKind type) const;
    // Keeps a fresh reading and starts its cache period.
    void KeepReading(bool valid, const boost::any& value) const;
    void Start_thread_and_cash_timer() const;
    void Stop_thread_and_cash_timer() const;

    std::function<void()> ResetUseOfAuthentictimeCash;
    std::unordered_map<InfoKind, std::weak_ptr<CommonInfoDispatcherIntf>> m_providers;
    mutable std::mutex m_dispatcher_mutex;
    mutable std::mutex m_cache_mutex;
    mutable boost::any m_cached_authentictime;
    mutable bool m_authentictime_is_valid = false;
    mutable std::atomic<bool> m_first_authentictime_availability{false};
    mutable bool m_use_authentictime_cache = false;
    bool m_end_of_initial_phase = false;
    mutable std::uint8_t m_crt_validation_phase = ATIP_NotStarted;
    std::chrono::milliseconds m_cache_period;
    mutable std::unique_ptr<pnc::pnc_common::pnc_timer::CTimer> m_cache_timer;
    mutable std::thread m_cache_thread;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_common::info_dispatcher
