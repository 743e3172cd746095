/*
 * Caches the privacy mode and the connection state and passes a change of either to the mediator's
 * callback, together with the current value of the other. The values come in through two writer
 * functions that InitComponentsFactory gives to the proxy; Run then starts the proxy's
 * subscription and Stop ends it. InitComponentsFactory has to come first, since Run returns
 * without effect until it has been called.
 */
#include "clients/CServicePrivacysetupClient.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_privacysetup_clt {

// The writers hold a bare `this` and the proxy keeps copies of them, so the proxy must have
// stopped delivering before this object is gone.
CServicePrivacysetupClient::CServicePrivacysetupClient(std::shared_ptr<CServicePrivacysetupProxyIntf> proxy)
    : Pr_mode_writter([this](bool pr_mode) { WritePrMode(pr_mode); }),
      Conn_up_writter([this](bool conn_up) { WriteConnUp(conn_up); }),
      m_pr_setup_proxy(std::move(proxy)),
      m_logger(ara::log::CreateLogger("PPCT", "Service Privacysetup Client")) {}

CServicePrivacysetupClient::~CServicePrivacysetupClient() {
    m_logger.LogInfo() << "CServicePrivacysetupClient destructor ... ";
    if (m_running) {
        Stop();
    }
    m_pr_setup_proxy.reset();
}

void CServicePrivacysetupClient::InitComponentsFactory() {
    if (m_factory_done) {
        return;
    }
    // The chain stops at the first refusal: when the privacy-mode writer is not accepted, the
    // connection writer is not offered.
    const bool handedOver = m_pr_setup_proxy && m_pr_setup_proxy->SetCallbackForPrivacyMode(Pr_mode_writter) &&
                            m_pr_setup_proxy->SetCallbackForConnStatus(Conn_up_writter);
    if (!handedOver) {
        m_logger.LogInfo() << "CServicePrivacysetupClient::InitComponentsFactory() something FAILED during "
                              "initialization";
    }
    m_factory_done = true;
}

void CServicePrivacysetupClient::Run() {
    if (m_running || !m_factory_done) {
        return;
    }
    if (m_pr_setup_proxy && m_pr_setup_proxy->HandleAndSubscribeResources()) {
        m_logger.LogInfo() << "CServicePrivacysetupClient::Running ...";
    } else {
        m_logger.LogInfo() << "CServicePrivacysetupClient::Run() something FAILED when start running";
    }
    // Set even when the subscription did not start, so that Stop still asks the proxy to
    // unsubscribe.
    m_running = true;
}

void CServicePrivacysetupClient::Stop() {
    if (!m_running) {
        return;
    }
    if (m_pr_setup_proxy && m_pr_setup_proxy->UnsubscribeResources()) {
        m_logger.LogInfo() << "CServicePrivacysetupClient::Stop SUCCESSFULLY";
    } else {
        m_logger.LogInfo() << "CServicePrivacysetupClient::Stop FAILED - some issue occurs during the Stop process...";
    }
    m_running = false;
}

bool CServicePrivacysetupClient::GetPrivacyMode(bool& pr_mode) const {
    std::lock_guard<std::mutex> lock(m_data_mutex);
    pr_mode = m_last_pr_mode;
    return m_conn_up;
}

void CServicePrivacysetupClient::RegisterUpdatePrModeConnStatus(std::function<bool(bool, bool)> callback) {
    if (!callback) {
        m_logger.LogInfo() << "CServicePrivacysetupClient::RegisterUpdatePrModeConnStatus FAILED";
        return;
    }
    // Stored without m_data_mutex, although the writers read it under that lock; this is why
    // registration belongs before Run.
    m_update_pr_mode_conn_status = std::move(callback);
}

void CServicePrivacysetupClient::WritePrMode(bool pr_mode) {
    std::lock_guard<std::mutex> lock(m_data_mutex);
    m_logger.LogInfo() << "PRIVACY_DEBUG CServicePrivacysetupClient::Pr_mode_writter IN pr_mode =" << pr_mode;
    // The cached mode starts as true, so a first delivery of true counts as a repeat and is not
    // passed on, while a first false is.
    if (pr_mode == m_last_pr_mode) {
        return;
    }
    m_last_pr_mode = pr_mode;
    if (NotifyMediator()) {
        m_logger.LogInfo() << "CServicePrivacysetupClient::Pr_mode_writter trigger update for pm=" << m_last_pr_mode
                           << " cn=" << m_conn_up;
    } else {
        m_logger.LogInfo() << "CServicePrivacysetupClient::Pr_mode_writter - mediator callback is not set yet...";
    }
}

void CServicePrivacysetupClient::WriteConnUp(bool conn_up) {
    std::lock_guard<std::mutex> lock(m_data_mutex);
    m_logger.LogInfo() << "PRIVACY_DEBUG CServicePrivacysetupClient::Conn_up_writter IN conn_up =" << conn_up;
    // Starts as false. If mode false arrives and then connection true, the mediator hears (false,
    // false) and then (false, true).
    if (conn_up == m_conn_up) {
        return;
    }
    m_conn_up = conn_up;
    if (NotifyMediator()) {
        m_logger.LogInfo() << "CServicePrivacysetupClient::Conn_up_writter trigger update for pm=" << m_last_pr_mode
                           << " cn= " << m_conn_up;
    } else {
        m_logger.LogInfo() << "CServicePrivacysetupClient::Conn_up_writter - mediator callback is not set yet...";
    }
}

// The test for a registered callback comes first because calling an empty std::function throws.
// The new value is already stored at this point, so a refusal does not undo it and a repeat of it
// is not offered again.
bool CServicePrivacysetupClient::NotifyMediator() {
    return m_update_pr_mode_conn_status && m_update_pr_mode_conn_status(m_last_pr_mode, m_conn_up);
}

}  // namespace pnc::pnc_service::pnc_privacysetup_clt
