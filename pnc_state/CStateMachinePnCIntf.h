#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pnc_state/CStateMachinePnCBase.h"
#include "pnc_state/CStateMachinePnCEvent.h"
#include "pnc_state/CStateMachinePnCEventIntf.h"
#include "pnc_state/CStateMachinePnCExternalEvent.h"

namespace pnc::pnc_service::pnc_sm_pnc {

// The PnC state machine as other components see it.
//
// Every event is handled, and every callback run, synchronously on the
// caller's thread under the state-machine lock; SetPnCActive takes the
// PnC-active lock before it. A callback must therefore not call ProcessEvent,
// GetCurrentState, SetPnCActive or PnCIsActive; the attribute getters are safe.
// Callbacks are registered during start-up; the newest runs first.
class CStateMachinePnCIntf {
public:
    using ESMPncStateType = CStateMachinePnCBase::ESMPncStateType;
    using ESMPncAvailabilityTypeAttribute = CStateMachinePnCBase::ESMPncAvailabilityTypeAttribute;
    using ESMPncActivationTypeAttribute = CStateMachinePnCBase::ESMPncActivationTypeAttribute;
    using ESMPncExternalEvent = pnc_sm_events::CStateMachinePnCExternalEvent::ESMPncExternalEvent;
    // Build one and hand it to ProcessEvent.
    using ExternalEvent = pnc_sm_events::CStateMachinePnCExternalEventT;

    using PncActiveChangedCallback = std::function<void(bool)>;
    using CurrentStateChangedCallback = std::function<void(const ESMPncStateType&)>;
    using AvailabilityTypeAtrbChangedCallback = std::function<void(const ESMPncAvailabilityTypeAttribute&)>;
    using ActiveTypeAtrbChangedCallback = std::function<void(const ESMPncActivationTypeAttribute&)>;
    using AvailabilityOrActiveTypeAtrbChangedCallback =
        std::function<void(const ESMPncAvailabilityTypeAttribute&, const ESMPncActivationTypeAttribute&)>;

    virtual ~CStateMachinePnCIntf() = default;

    virtual void RegisterCallBackFncFor_PncActiveChanged(const PncActiveChangedCallback& callback) = 0;
    virtual void RegisterCallBackFncFor_CurrentStateChanged(const CurrentStateChangedCallback& callback) = 0;
    virtual void RegisterCallBackFncFor_AvailabilityTypeAtrbChanged(
        const AvailabilityTypeAtrbChangedCallback& callback) = 0;
    virtual void RegisterCallBackFncFor_ActiveTypeAtrbChanged(const ActiveTypeAtrbChangedCallback& callback) = 0;
    virtual void RegisterCallBackFncFor_AvailabilityOrActiveTypeAtrbChanged(
        const AvailabilityOrActiveTypeAtrbChangedCallback& callback) = 0;

    // The user's activation switch; a change recomputes the state and
    // attributes, runs their callbacks, then the PnC-active callbacks.
    virtual void SetPnCActive(bool&& active) = 0;
    virtual ESMPncStateType GetCurrentState() = 0;
    virtual bool PnCIsActive() = 0;
    // Handles an external event; anything else is logged and ignored. The
    // event is only read: the caller's pointer still owns it.
    virtual void ProcessEvent(std::unique_ptr<pnc_sm_events::CStateMachinePnCEventIntf>&& event) = 0;

    // Name texts; "unknow" for a value beyond the enumeration.
    virtual std::string ESMPNC_ST_names(const ESMPncStateType& state) const = 0;
    virtual std::string ESMPNC_AvailTypeAtrb_names(const ESMPncAvailabilityTypeAttribute& availability) const = 0;
    virtual std::string ESMPNC_ActivTypeAtrb_names(const ESMPncActivationTypeAttribute& activation) const = 0;

    // Without a lock: a value an event on another thread is changing may be
    // the old one.
    virtual ESMPncAvailabilityTypeAttribute GetAvailabilityTypeAttributeValue() const = 0;
    virtual ESMPncActivationTypeAttribute GetActivationTypeAttributeValue() const = 0;
    virtual void GetAvailAndActivTypeAttributeValue(ESMPncAvailabilityTypeAttribute& availability,
                                                    ESMPncActivationTypeAttribute& activation) const = 0;
};

}  // namespace pnc::pnc_service::pnc_sm_pnc
