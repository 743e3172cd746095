/*
 * Turns the state machine's three enumerations into their printable names. Three file-local tables
 * hold the texts, and the public-facing helpers pass their table and value to one shared
 * bounds-checked template. No member data is read, so the result depends on the argument alone and
 * needs no lock.
 */
#include "pnc_state/CStateMachinePnCBase.h"

#include <array>
#include <cstddef>

namespace pnc::pnc_service::pnc_sm_pnc {
namespace {

// Entries are indexed by the enumerator's number, so order and count must match the enumeration. A
// missing entry would be a null pointer, from which no std::string may be built.
const std::array<const char*, 6> kStateNames{
    "ESMPncStateType::ESMPncStatus_Unknown",
    "ESMPncStateType::ESMPncStatus_InitialTrustAnchorNotReady",
    "ESMPncStateType::ESMPncStatus_PnC_NotReady",
    "ESMPncStateType::ESMPncStatus_PnC_Enabled",
    "ESMPncStateType::ESMPncStatus_PnC_Ready_and_Active",
    "ESMPncStateType::ESMPncStatus_PnC_Ready_and_Inactive",
};
const std::array<const char*, 3> kAvailabilityNames{
    "ESMPncAvailabilityTypeAttribute::ESMPncAvailabilityTypeAtrb_avail_none",
    "ESMPncAvailabilityTypeAttribute::ESMPncAvailabilityTypeAtrb_avail_private",
    "ESMPncAvailabilityTypeAttribute::ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate",
};
const std::array<const char*, 3> kActivationNames{
    "ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_active",
    "ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_inactive",
    "ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_inactivePrivacy",
};

template <std::size_t N, typename Enum>
std::string Lookup(const std::array<const char*, N>& names, Enum value) {
    // The underlying type is unsigned, so one upper bound is enough: state 5 finds the last name,
    // 6 falls through to the fallback.
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : "unknow";
}

}  // namespace

std::string CStateMachinePnCBase::StateName(ESMPncStateType state) { return Lookup(kStateNames, state); }

std::string CStateMachinePnCBase::AvailabilityName(ESMPncAvailabilityTypeAttribute availability) {
    return Lookup(kAvailabilityNames, availability);
}

std::string CStateMachinePnCBase::ActivationName(ESMPncActivationTypeAttribute activation) {
    return Lookup(kActivationNames, activation);
}

}  // namespace pnc::pnc_service::pnc_sm_pnc
