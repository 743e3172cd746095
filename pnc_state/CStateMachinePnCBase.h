#pragma once

#include <cstdint>

namespace pnc::pnc_service::pnc_sm_pnc {

// The feature state of Plug and Charge and its two attributes.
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
};

}  // namespace pnc::pnc_service::pnc_sm_pnc
