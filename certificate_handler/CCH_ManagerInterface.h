#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "crypto/AuthCategoryElementType.h"
#include "crypto/CCH_ImplementationInterface.h"
#include "crypto/InitTrustAnchorElementKeyId.h"
#include "crypto/TokenChangeRecords.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf {

// The contract certificate handler as the zorn manager and its resource
// handlers see it: trust anchor certificates, presence and validity from the
// credential store's last refresh, validity periods and attributes read from
// the token, and the factory reset of the credentials.
class CCH_ManagerInterface {
public:
    // Year (full), month (1-12), day, hour, minute, second, in local time.
    using CalendarTime = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                    std::uint32_t>;

    // DER of a trust anchor certificate; false when it is not available.
    virtual bool Get_InitTrustAnchorCrt_by_KeyId(pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID&& key_id,
                                                 std::vector<std::uint8_t>& der) const = 0;
    // True iff the contract memory index is 0 to 9.
    virtual bool ContractMemoryIdx_IsValid(std::uint8_t contract_index) const = 0;

    // Not-before and not-after of one certificate in the token. The number is
    // the trust anchor key id (category 1, 11 to 15), the root CA slot key id
    // (2 V2G, 3 PE), the contract memory index (4) or ignored (5, the vehicle
    // certificate). False for an unknown category, a refused number, no
    // token or no certificate; the calendar and time-point outputs are then
    // untouched.
    virtual bool GetTeeObjPeriodValidity(CalendarTime& start, CalendarTime& end,
                                         pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                         std::uint8_t number) const = 0;
    virtual bool GetTeeObjPeriodValidity(std::chrono::system_clock::time_point& start,
                                         std::chrono::system_clock::time_point& end,
                                         pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                         std::uint8_t number) const = 0;
    // ASN.1 time texts (13 characters for a UTCTime, 15 for a GeneralizedTime).
    virtual bool GetTeeObjPeriodValidity(std::string& start, std::string& end,
                                         pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                         std::uint8_t number) const = 0;

    // Subject key identifier (upper-case hex) of the OEM root CA of the trust
    // anchor, 13 when both 12 and 13 are available; false when neither is.
    virtual bool GetOEMRootCACrt_SubjectKeyIdentifier(std::string& text) const = 0;

    virtual bool TEEExist_AtLeastOneValidContract() const = 0;
    virtual bool TEEExist_AtLeastOneInstalledContract() const = 0;
    virtual bool TEEExist_AtLeastOneRootCACertificatesInstalled_V2G_PE() const = 0;
    virtual bool TEEExist_ValidVehicleData() const = 0;
    virtual bool TEEExist_InstalledVehicleData() const = 0;

    // Removes all contracts, then all vehicle data, then stores `values`, the
    // key-value entries of the reset, then has the PnC state machine
    // recompute its state; a reset that a power loss interrupted is carried
    // out at the next start, the values with it, and so is one that the
    // token stopped once it had begun. Waits for any running action.
    // `factory_state` is what the reset made of the credentials, decided
    // under the lock that made it, before anything else can complete it:
    // true when both removals stand (carried out, or left to the reset's
    // record). True only when they do and the state machine recomputed its
    // state.
    virtual bool FactoryResetData(const pnc::pnc_common::TokenChangeRecords::Values& values,
                                  bool& factory_state) = 0;
    // The values of a factory reset that stands under its record (the token
    // stopped it once it had begun, or the store kept its record), which it
    // stores once it is completed: before its credentials change next (no
    // contract and no vehicle data can be installed before), as soon as the
    // token allows, or at the next start. Nothing while none stands, and
    // without records. Reading the records costs nothing else.
    virtual std::optional<pnc::pnc_common::TokenChangeRecords::Values> StandingFactoryReset() const = 0;
    // Whether an installation of a vehicle certificate that the token
    // stopped once it had begun, or whose record the store kept, stands
    // under its record: it was answered as installed and is carried out as
    // soon as the token allows, or at the next start. False without records.
    virtual bool VehicleCertificateStands() const = 0;

    // Carries out, as the next start would, every token change that stands
    // under its record while no change of it runs (one the token stopped,
    // one whose record the store kept), so that what it installed is usable
    // and what it removed is gone before the restart; the store's view of
    // what it changed is refreshed, and the groups are noted for
    // TakeLeftoverChanges. Waits for any running action; does nothing, at
    // the cost of reading the records, while none stands, and while the
    // same records wait after a failed try (StandingChangesRetry), or the
    // token folder is no longer the one held. True when one was carried out
    // and none stands any more.
    virtual bool FinishStandingChanges() const = 0;

    // The credential groups (E_PADBT_RootCACertificates, E_PADBT_Contracts,
    // E_PADBT_VehicleData) whose token objects a leftover change record
    // changed when a change carried it out since the last call; each is
    // answered once.
    virtual std::set<pnc_contr_certif_intf::CCH_ImplementationInterface::EPncAuthenticationDataBaseType>
    TakeLeftoverChanges() = 0;

    // Texts of a contract slot; false for an index above 9 (text untouched).
    virtual bool GetContract_Emaid(std::uint8_t contract_index, std::string& emaid) const = 0;
    virtual bool GetContract_SubjectCommonName(std::uint8_t contract_index, std::string& common_name) const = 0;
    virtual bool GetVehicleCrt_SerialNumber(std::string& serial_number) const = 0;

    virtual ~CCH_ManagerInterface() = default;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf
