/*
 * Turns a get of the times field into one checked UTC date and time. Get_times_now takes the lock,
 * fetches the entries through the wrapper and hands them to Update_FieldData, which keeps in
 * m_time the first entry that passes both IsComplete and IsAuthentic. The caller gets a copy of
 * m_time. A reading does not depend on SubscribeToNotifier, since it goes to the wrapper itself.
 */
#include "clients/authentictime/CField_times.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_authentictime_clt {
namespace {

using orvel::services::authentictime::datatypes::DT_times_struct;
using pnc::pnc_utilities::PNC_AUTHENTICTIME_FIELD_TYPE;
using rin::com::cpp_binding::Event_cache_update_policy;

constexpr unsigned long kTimesCacheSize = 2;
constexpr std::uint32_t kFirstMarker = 1;
constexpr std::uint32_t kLastMarker = 4;

// Member 0 equal 1, member 9 equal 4 and the six values present.
bool IsComplete(const DT_times_struct& entry) {
    // Tests that the six values are present, not what they are, so an hour of 0 passes.
    // Update_FieldData dereferences them without a further test and relies on this check coming
    // first.
    return entry.m0 == kFirstMarker && entry.m9 == kLastMarker && entry.year && entry.month && entry.day &&
           entry.hour && entry.minute && entry.second;
}

// An entry at or before 1970-01-01 means the sender has no time. Values out
// of their UTC range, a day the month does not have, or a year no date of
// the certificates' calendar takes would be moved silently into another date
// by the time conversion of the validity checks, or end a date computation
// elsewhere; 60 seconds is a leap second.
bool IsAuthentic(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                 std::uint32_t minute, std::uint32_t second) {
    // Together with the lower year limit below, this excludes just 1970-01-01. Alone it would let
    // 1969-05-03 through, because month 5 is above 1.
    const bool afterEpochStart = year > 1970 || month > 1 || day > 1;
    // The ranges come before end_of_month_day, so it gets a real month and a year that the cast
    // cannot wrap; 67560 would otherwise become 2024. For 2023-02 it gives 28, so day 29 is
    // refused, while 2024-02-29 passes.
    const bool calendarDate = year >= 1970 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                              day <= boost::gregorian::gregorian_calendar::end_of_month_day(
                                         static_cast<unsigned short>(year), static_cast<unsigned short>(month));
    return afterEpochStart && calendarDate && hour <= 23 && minute <= 59 && second <= 60;
}

}  // namespace

CField_times::CField_times(std::shared_ptr<CServiceAuthentictimeProxyIntf> wrapper)
    : m_wrapper(std::move(wrapper)),
      m_logger(ara::log::CreateLogger("E123", "PnC Service Authentictime Field - times")) {}

void CField_times::SubscribeToNotifier() {
    m_logger.LogInfo() << "Authentictime CField_times::SubscribeToNotifier In";
    constexpr auto field = PNC_AUTHENTICTIME_FIELD_TYPE::E_PNC_AUTHTIME_FT_Times;
    bool subscribed = false;
    try {
        subscribed = m_wrapper && m_wrapper->Subscribe(Event_cache_update_policy::last_n, kTimesCacheSize, field) &&
                     m_wrapper->Subscribe(Event_cache_update_policy::newest_n, kTimesCacheSize, field);
    } catch (...) {
        m_logger.LogInfo() << "Authentictime CField_times::SubscribeToNotifier FAILED unknown exceptions";
    }
    if (subscribed) {
        m_logger.LogInfo() << "Authentictime CField_times::SubscribeToNotifier SUCCESSFULLY for: times field";
    } else {
        m_logger.LogInfo()
            << "AuthentictimeCField_times::SubscribeToNotifier FAILLED - proxy still null or other issue occurs";
    }
}

bool CField_times::Get_times_now(AuthentictimeValues& time) {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool result = false;
    try {
        CServiceAuthentictimeProxyIntf::Times entries;
        // The order protects the stored time: Update_FieldData, which begins by resetting it, runs
        // only after Get_times has succeeded.
        result = m_wrapper && m_wrapper->Get_times(entries) && Update_FieldData(entries);
    } catch (...) {
        m_logger.LogInfo() << "Authentictime CField_times::Get_times_now - FAILED - exceptions";
        result = false;
    }
    time = m_time;
    return result;
}

bool CField_times::Update_FieldData(const CServiceAuthentictimeProxyIntf::Times& entries) {
    // Reset first, so that a reading without an acceptable entry cannot leave the previous time
    // behind as if it were fresh.
    m_time = AuthentictimeValues{};
    for (const auto& entry : entries) {
        if (!IsComplete(entry)) {
            continue;
        }
        const std::string prefix = "CField_times::Update_FieldData: times value: ";
        m_logger.LogInfo() << prefix << "year = " << *entry.year;
        m_logger.LogInfo() << prefix << "month = " << *entry.month;
        m_logger.LogInfo() << prefix << "day = " << *entry.day;
        m_logger.LogInfo() << prefix << "hour = " << *entry.hour;
        m_logger.LogInfo() << prefix << "minute = " << *entry.minute;
        m_logger.LogInfo() << prefix << "second = " << *entry.second;
        // A refused entry does not end the search: with 1970-01-01 followed by 2024-02-29, the
        // first is skipped and the second is stored.
        if (!IsAuthentic(*entry.year, *entry.month, *entry.day, *entry.hour, *entry.minute, *entry.second)) {
            m_logger.LogInfo() << "CField_times::Update_FieldData: warning - time value not valid!";
            continue;
        }
        m_time = AuthentictimeValues{*entry.year, *entry.month, *entry.day, *entry.hour, *entry.minute, *entry.second};
        return true;
    }
    m_logger.LogInfo() << "CField_times::Update_FieldData FAILED - authentictime data not valid or not available";
    return false;
}

}  // namespace pnc::pnc_service::pnc_authentictime_clt
