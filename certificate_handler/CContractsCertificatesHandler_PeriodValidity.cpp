// The validity periods of token certificates, in the three forms the zorn
// side shows them. The reads go straight to the token, not through an action.
#include <chrono>
#include <exception>
#include <optional>

#include "certificate_handler/CCH_ActionLimits.h"
#include "certificate_handler/CContractsCertificatesHandler.h"
#include "crypto/TeeConnectionScope.h"

namespace pnc::pnc_service::pnc_contr_certif {
namespace {

using pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE;
using pnc::pnc_utilities::ECertificateEnvironmetType;
using pnc_contr_certif_impl_botan_nuva::TeeConnectionScope;
using TimePoint = std::chrono::system_clock::time_point;

// The time point of a certificate time, or nothing when the clock cannot hold it: unset, before 1970, or
// after the last instant of the clock's 64-bit nanosecond count (2262-04-11). Botan converts through that
// clock without a check and would wrap a later date into the past.
std::optional<TimePoint> TimePointOf(const Botan::X509_Time& time) {
    // Built once, on the first call, from the clock's maximum. A certificate time has whole
    // seconds, so the limit drops the fraction of the last second and a time equal to it still
    // fits the clock.
    static const Botan::X509_Time kLatest(TimePoint::max());
    // The set test has to come first, because Botan's comparison throws on an unset time. Example:
    // a not-after of 9999-12-31 compares greater than the limit and yields nothing, where the
    // conversion below would have wrapped it.
    if (!time.time_is_set() || time.cmp(kLatest) > 0) {
        return std::nullopt;
    }
    try {
        return time.to_std_timepoint();
    } catch (const std::exception&) {
        return std::nullopt;  // before 1970
    }
}

}  // namespace

// Shared last step of the four certificate-specific readers: the store turns category and numbers
// into a label, the token is then read by that label. The store pointer is dereferenced without a
// test, so a caller must have checked m_impl. The contract index matters for contracts; the other
// readers pass 0.
bool CContractsCertificatesHandler::ReadPeriodByLabel(Botan::X509_Time& not_before, Botan::X509_Time& not_after,
                                                      AUTH_CATEGORY_ELEMENT_TYPE category, std::uint8_t key_id,
                                                      std::uint8_t contract_index) const {
    std::string label;
    // Label and crypto wrapper are settled before the connection is opened, so a refused number
    // costs no token access and the wrapper is known to be non-null when the scope and the read
    // use it.
    if (!m_impl->TEE_GetElementLabelByKeyId(std::move(category), key_id, label, contract_index) || label.empty() ||
        !m_crypto) {
        return false;
    }
    // A named object, so the use of the connection lasts until the function returns; the read in
    // the return statement runs while it is still held.
    const TeeConnectionScope connection(m_crypto);
    // Without a connection the read is skipped. The two times are meaningful to the caller only
    // when this returns true.
    return connection.Connected() && m_crypto->GetX509TimeFromCertificateByLabel(not_before, not_after, label);
}

bool CContractsCertificatesHandler::GetPeriodValidity_ITACrt_X509_Time(Botan::X509_Time& not_before,
                                                                       Botan::X509_Time& not_after,
                                                                       std::uint8_t key_id) const {
    // The ECU private key has no certificate.
    if (!m_impl || key_id == pnc::pnc_utilities::E_ITA_KEY_ID_ECU_PK) {
        return false;
    }
    return ReadPeriodByLabel(not_before, not_after, pnc::pnc_utilities::E_ACET_InitTrustAnchor, key_id, 0);
}

// The environment picks the category under which the slot's label is looked up; the same slot
// number can therefore mean a V2G or a PE root. The number is not range-checked here: the store's
// label lookup decides whether it exists.
bool CContractsCertificatesHandler::GetPeriodValidity_CARootCrt_X509_Time(Botan::X509_Time& not_before,
                                                                          Botan::X509_Time& not_after,
                                                                          std::uint8_t slot_key_id,
                                                                          ECertificateEnvironmetType env_type) const {
    if (!m_impl) {
        return false;
    }
    switch (env_type) {
        case pnc::pnc_utilities::E_CET_V2G:
            return ReadPeriodByLabel(not_before, not_after, pnc::pnc_utilities::E_ACET_V2GRootCA, slot_key_id, 0);
        case pnc::pnc_utilities::E_CET_PE:
            return ReadPeriodByLabel(not_before, not_after, pnc::pnc_utilities::E_ACET_PERootCA, slot_key_id, 0);
        default:
            return false;
    }
}

bool CContractsCertificatesHandler::GetPeriodValidity_Contract_X509_Time(Botan::X509_Time& not_before,
                                                                         Botan::X509_Time& not_after,
                                                                         std::uint8_t contract_index) const {
    // The highest index is itself accepted. The index is tested before Taken(), so an out-of-range
    // number does not cause the standing removals to be read. While a removal of the contracts
    // stands, a period is refused even if the certificate is still on the token, in line with the
    // other views.
    if (!m_impl || contract_index > pnc_contr_certif_act::kContractIndexMax || Taken().contracts) {
        return false;
    }
    // The key id is fixed to the contract certificate, and the index selects the contract.
    return ReadPeriodByLabel(not_before, not_after, pnc::pnc_utilities::E_ACET_Contract,
                             pnc::pnc_utilities::E_CONTR_ContractCrt, contract_index);
}

bool CContractsCertificatesHandler::GetPeriodValidity_Vehicle_X509_Time(Botan::X509_Time& not_before,
                                                                        Botan::X509_Time& not_after) const {
    // The same rule as for contracts: vehicle data that a standing removal takes away shows no
    // period, whatever the token still holds.
    if (!m_impl || Taken().vehicle_data) {
        return false;
    }
    return ReadPeriodByLabel(not_before, not_after, pnc::pnc_utilities::E_ACET_Vehicle,
                             pnc::pnc_utilities::E_VEH_Certificate, 0);
}

// The meaning of number depends on the category: 2 is a key id for a trust anchor, a slot key id
// for a root and a contract index for a contract. For the vehicle it is ignored, as there is one
// certificate.
bool CContractsCertificatesHandler::ReadPeriod(Botan::X509_Time& not_before, Botan::X509_Time& not_after,
                                               AUTH_CATEGORY_ELEMENT_TYPE category, std::uint8_t number) const {
    switch (category) {
        case pnc::pnc_utilities::E_ACET_InitTrustAnchor:
            return GetPeriodValidity_ITACrt_X509_Time(not_before, not_after, number);
        case pnc::pnc_utilities::E_ACET_V2GRootCA:
            return GetPeriodValidity_CARootCrt_X509_Time(not_before, not_after, number, pnc::pnc_utilities::E_CET_V2G);
        case pnc::pnc_utilities::E_ACET_PERootCA:
            return GetPeriodValidity_CARootCrt_X509_Time(not_before, not_after, number, pnc::pnc_utilities::E_CET_PE);
        case pnc::pnc_utilities::E_ACET_Contract:
            return GetPeriodValidity_Contract_X509_Time(not_before, not_after, number);
        case pnc::pnc_utilities::E_ACET_Vehicle:
            return GetPeriodValidity_Vehicle_X509_Time(not_before, not_after);
        default:
            return false;
    }
}

// The type of start and end selects the matching GetPeriodValidity_X509T_to_T overload. The
// conversion runs only after a successful read, so a failed read leaves the caller's start and end
// unchanged.
template <typename Time>
bool CContractsCertificatesHandler::ReadPeriodAs(Time& start, Time& end, AUTH_CATEGORY_ELEMENT_TYPE category,
                                                 std::uint8_t number) const {
    Botan::X509_Time not_before;
    Botan::X509_Time not_after;
    return ReadPeriod(not_before, not_after, category, number) &&
           GetPeriodValidity_X509T_to_T(start, end, not_before, not_after);
}

bool CContractsCertificatesHandler::GetTeeObjPeriodValidity(CalendarTime& start, CalendarTime& end,
                                                            AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                                            std::uint8_t number) const {
    return ReadPeriodAs(start, end, category, number);
}

bool CContractsCertificatesHandler::GetTeeObjPeriodValidity(std::chrono::system_clock::time_point& start,
                                                            std::chrono::system_clock::time_point& end,
                                                            AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                                            std::uint8_t number) const {
    return ReadPeriodAs(start, end, category, number);
}

bool CContractsCertificatesHandler::GetTeeObjPeriodValidity(std::string& start, std::string& end,
                                                            AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                                            std::uint8_t number) const {
    return ReadPeriodAs(start, end, category, number);
}

// Goes through the time point form and so shares its limits: a period ending after 2262-04-11 has
// no calendar form.
bool CContractsCertificatesHandler::GetPeriodValidity_X509T_to_T(CalendarTime& start, CalendarTime& end,
                                                                 const Botan::X509_Time& not_before,
                                                                 const Botan::X509_Time& not_after) const {
    TimePoint start_point;
    TimePoint end_point;
    if (!m_crypto || !GetPeriodValidity_X509T_to_T(start_point, end_point, not_before, not_after)) {
        return false;
    }
    // Gives local time. The fields are passed on as the wrapper returns them; no offset is added
    // here to year or month.
    const auto calendar = [this](const TimePoint& time) {
        const std::tm local = m_crypto->ConvertTimePointToTime(time, pnc::pnc_time_conversion::E_TIME_LOCAL);
        return CalendarTime(local.tm_year, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    };
    start = calendar(start_point);
    end = calendar(end_point);
    return true;
}

bool CContractsCertificatesHandler::GetPeriodValidity_X509T_to_T(TimePoint& start, TimePoint& end,
                                                                 const Botan::X509_Time& not_before,
                                                                 const Botan::X509_Time& not_after) const {
    const auto converted_start = TimePointOf(not_before);
    const auto converted_end = TimePointOf(not_after);
    // Both ends must convert before either output is written. With a not-before in 2024 and a
    // not-after in 9999 the result is false and start keeps its old value. Whether start lies
    // before end is not checked.
    if (!converted_start || !converted_end) {
        return false;
    }
    start = *converted_start;
    end = *converted_end;
    return true;
}

// Does not pass through the clock, so a not-after of 9999-12-31 that the other two forms refuse
// still gets a text. It is Botan's encoded form, not a readable date: 2030-01-02 03:04:05 becomes
// 300102030405Z as UTCTime or 20300102030405Z as GeneralizedTime.
bool CContractsCertificatesHandler::GetPeriodValidity_X509T_to_T(std::string& start, std::string& end,
                                                                 const Botan::X509_Time& not_before,
                                                                 const Botan::X509_Time& not_after) const {
    // An unset time has no text.
    start = not_before.time_is_set() ? not_before.to_string() : std::string();
    end = not_after.time_is_set() ? not_after.to_string() : std::string();
    // Unlike in the other two forms, both outputs have been overwritten by now even when the
    // result is false; one may hold a text while the other is empty.
    return !start.empty() && !end.empty();
}

}  // namespace pnc::pnc_service::pnc_contr_certif
