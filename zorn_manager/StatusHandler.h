#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/log/Logger.h"
#include "pnc_state/AuthentictimeMonitorObserverIntf.h"
#include "zorn_manager/StatusHandlerInterface.h"
#include "zorn_manager/StatusHandlerWrapperIntf.h"

namespace pnc::pnc_zorn::resource_handlers {

// Creates and keeps the one pncStatus element: the version, the supported
// counts, the hardware type, the subject key identifier of the trust anchor's
// OEM root (only while trusted time is available) and references to the
// switch elements "activationState" and "availabilityState", which a GET shows
// as they are now.
//
// Init runs on the main thread, AuthentictimeMonitorUpdate on the monitor's
// thread; the trusted-time flag they share is atomic.
class StatusHandler : public pnc::pnc_service::authentictime_monitor::AuthentictimeMonitorObserverIntf,
                      public StatusHandlerInterface {
public:
    explicit StatusHandler(std::shared_ptr<StatusHandlerWrapperIntf> wrapper);
    ~StatusHandler() override;

    // Event 0 (available) sets the identifier and publishes the element; the
    // identifier stays when trusted time is lost.
    void AuthentictimeMonitorUpdate(pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType event) override;
    void SetCCHManagerHandler(
        std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) override;
    void Init() override;

private:
    void VerifyAuthenticTimeValidity();
    // "" when the certificate handler gives none.
    std::string GetOemRootCertificateSubjectKeyIdentifier();
    bool IfAuthenticTimeValidityIsTrue(bool result, const std::shared_ptr<ZornServer::PncStatusObject>& status);
    void UpdateSubjectKeyIdentifier();
    void LogThatInitFailed(bool result);

    ara::log::Logger& m_logger;
    std::shared_ptr<StatusHandlerWrapperIntf> m_wrapper;
    std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> m_cch_mng;
    std::atomic<bool> m_authentic_time_valid{false};
};

}  // namespace pnc::pnc_zorn::resource_handlers
