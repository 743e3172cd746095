#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "app/CPnCFacadeComponent.h"
#include "clients/CServicePrivacysetupCltInterface.h"
#include "clients/CServicePrivacysetupProxyIntf.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_privacysetup_clt {

// The privacy-setup client (component kind 11): keeps the last privacy mode
// and connection state that the web-service side delivers and tells the
// privacy-mode mediator's callback of every change. Repeated values are
// dropped; a value that arrives before the mediator registered is kept for
// GetPrivacyMode, not replayed.
//
// m_data_mutex guards both values and is held while the mediator's callback
// runs, on the thread that delivered the change.
class CServicePrivacysetupClient : public CPnCFacadeComponent, public CServicePrivacysetupCltInterface {
public:
    explicit CServicePrivacysetupClient(std::shared_ptr<CServicePrivacysetupProxyIntf> proxy);
    // Stops first when still running.
    ~CServicePrivacysetupClient() override;
    CServicePrivacysetupClient(const CServicePrivacysetupClient&) = delete;
    CServicePrivacysetupClient& operator=(const CServicePrivacysetupClient&) = delete;

    void Run() override;
    void Stop() override;
    // Hands the two writers to the wrapper; a failure is logged and the
    // factory counts as done all the same.
    void InitComponentsFactory() override;

    bool GetPrivacyMode(bool& pr_mode) const override;
    void RegisterUpdatePrModeConnStatus(std::function<bool(bool pr_mode, bool conn)> callback) override;

private:
    void WritePrMode(bool pr_mode);
    void WriteConnUp(bool conn_up);
    // Calls the mediator with both values; false when it is not registered or
    // refused. Under m_data_mutex.
    bool NotifyMediator();

    std::function<void(bool)> Pr_mode_writter;
    std::function<void(bool)> Conn_up_writter;
    std::function<bool(bool, bool)> m_update_pr_mode_conn_status;
    std::shared_ptr<CServicePrivacysetupProxyIntf> m_pr_setup_proxy;
    bool m_last_pr_mode = true;
    bool m_conn_up = false;
    ara::log::Logger& m_logger;
    mutable std::mutex m_data_mutex;
};

}  // namespace pnc::pnc_service::pnc_privacysetup_clt
