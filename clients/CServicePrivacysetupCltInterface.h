#pragma once

#include <functional>

namespace pnc::pnc_service::pnc_privacysetup_clt {

// The privacy-setup client as the privacy-mode mediator sees it: the last
// privacy mode of the vehicle's privacy-setup web service (true: privacy on)
// and whether that service is subscribed.
class CServicePrivacysetupCltInterface {
public:
    virtual ~CServicePrivacysetupCltInterface() = default;

    // Writes the last privacy mode into `pr_mode` (true, privacy on, until the
    // service has told otherwise) and returns whether the subscription is up.
    // Takes the client's data lock, which the client also holds while it runs
    // the registered callback: a callback must not call this.
    virtual bool GetPrivacyMode(bool& pr_mode) const = 0;

    // Registers the callback that hears (privacy mode, connection state) after
    // every change of either, on the thread that delivered the change, while
    // the client holds its data lock; its result only chooses a log line. An
    // empty callback is refused (logged) and the previous one stays. Called
    // during wiring, before the client runs.
    virtual void RegisterUpdatePrModeConnStatus(std::function<bool(bool pr_mode, bool conn)> callback) = 0;
};

}  // namespace pnc::pnc_service::pnc_privacysetup_clt
