#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace pnc::pnc_service::pnc_sm_pnc {

// The feature state of Plug and Charge, its two attributes and their names.
class CStateMachinePnCBase {
public:
    enum class ESMPncStateType : std::uint8_t {
        ESMPncStatus_Unknown = 0,  // no state's conditions hold (no handler, conditions not built)
        ESMPncStatus_InitialTrustAnchorNotReady = 1,
        ESMPncStatus_PnC_NotReady = 2,
        ESMPncStatus_PnC_Enabled = 3,
        ESMPncStatus_PnC_Ready_and_Active = 4,
        ESMPncStatus_PnC_Ready_and_Inactive = 5,
    };

    enum class ESMPncAvailabilityTypeAttribute : std::uint8_t {
        ESMPncAvailabilityTypeAtrb_avail_none = 0,
        ESMPncAvailabilityTypeAtrb_avail_private = 1,
        ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate = 2,
    };

    enum class ESMPncActivationTypeAttribute : std::uint8_t {
        ESMPncActivationTypeAtrb_active = 0,
        ESMPncActivationTypeAtrb_inactive = 1,
        ESMPncActivationTypeAtrb_inactivePrivacy = 2,  // privacy on, whatever the state
    };

    virtual ~CStateMachinePnCBase() = default;

protected:
    // "unknow" for a value beyond the enumeration.
    static std::string StateName(ESMPncStateType state);
    static std::string AvailabilityName(ESMPncAvailabilityTypeAttribute availability);
    static std::string ActivationName(ESMPncActivationTypeAttribute activation);

    // Written only under the state-machine lock. The attributes are atomic
    // because their getters read them without that lock.
    ESMPncStateType m_currentStateMachine = ESMPncStateType::ESMPncStatus_Unknown;
    std::atomic<ESMPncAvailabilityTypeAttribute> m_availTypeAtrb{
        ESMPncAvailabilityTypeAttribute::ESMPncAvailabilityTypeAtrb_avail_none};
    std::atomic<ESMPncActivationTypeAttribute> m_activTypeAtrb{
        ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_inactive};
};

}  // namespace pnc::pnc_service::pnc_sm_pnc
