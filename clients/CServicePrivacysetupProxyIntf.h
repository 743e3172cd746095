#pragma once

#include <functional>

namespace pnc::pnc_service::pnc_privacysetup_clt {

// The privacy-setup web service as the privacy-setup client sees it: a
// subscription kept up in the background and two callbacks, the privacy mode
// (true: privacy on) and the connection state.
class CServicePrivacysetupProxyIntf {
public:
    virtual ~CServicePrivacysetupProxyIntf() = default;

    // Starts the subscription watchdog; false (logged) when its thread cannot
    // be started. Once per running period.
    virtual bool HandleAndSubscribeResources() = 0;
    // Stops the watchdog and ends every subscription; true on success and on
    // every call after the first, false (logged) when ending them failed.
    virtual bool UnsubscribeResources() = 0;
    // Both refuse (false) an empty callback and keep the old one. Called
    // before HandleAndSubscribeResources.
    virtual bool SetCallbackForPrivacyMode(std::function<void(bool)> callback) = 0;
    virtual bool SetCallbackForConnStatus(std::function<void(bool)> callback) = 0;
};

}  // namespace pnc::pnc_service::pnc_privacysetup_clt
