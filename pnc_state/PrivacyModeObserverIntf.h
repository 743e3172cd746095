#pragma once

namespace pnc::pnc_service::pnc_privacy_mode_mdt {

// A party that follows the privacy mode (true: privacy on). Notified by the
// privacy-mode mediator on the thread of its decision; must not register or
// unregister observers from inside the notification.
class PrivacyModeObserverIntf {
public:
    virtual ~PrivacyModeObserverIntf() = default;
    // The privacy mode has been decided anew; `pr_mode` is the decided mode.
    virtual void PrivacyModeUpdate(bool pr_mode) = 0;
};

}  // namespace pnc::pnc_service::pnc_privacy_mode_mdt
