/*
 * Serialises the actions of the process and runs them on a default visitor built when first
 * needed. Run keeps the execution mutex while it gets the visitor, checks the token folder for an
 * action that changes the token, and calls the work. A failure at any of these steps ends in the
 * same false result and log line.
 */
#include "certificate_handler/CCHProxyActionsVisitor.h"

#include <utility>

#include "certificate_handler/CCHDefaultActionsVisitor.h"
#include "platform/log/Logging.h"
#include "platform/pkcs11/SoftHsmTokenLock.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

CCHProxyActionsVisitor::CCHProxyActionsVisitor(token)
    : m_logger(ara::log::CreateLogger("PAV1", "CCH Proxy Actions Visitor")) {}

void CCHProxyActionsVisitor::SetResourcesRef(CryptoWrapper crypto_wrapper, CredentialStore credential_store,
                                             TokenChangeRecords records) {
    m_crypto_wrapper = std::move(crypto_wrapper);
    m_credential_store = std::move(credential_store);
    m_records = std::move(records);
}

// Dropping the visitor as well lets the next SetResourcesRef take effect, since DefaultVisitor
// builds one only when none exists. No action may be running, because Run uses the visitor through
// a plain pointer.
void CCHProxyActionsVisitor::ResetResources() {
    m_crypto_wrapper.reset();
    m_credential_store.reset();
    m_records.reset();
    m_default_visitor.reset();
}

void CCHProxyActionsVisitor::CheckInstanceVs() { DefaultVisitor(); }

// A std::recursive_mutex must be unlocked by the thread that locked it, so the returned lock must
// not be released on another thread.
std::unique_lock<std::recursive_mutex> CCHProxyActionsVisitor::Exclusive() {
    return std::unique_lock<std::recursive_mutex>(m_mutex_execution);
}

pnc_contr_certif_intf::CCH_ActionExecutionInterface* CCHProxyActionsVisitor::DefaultVisitor() {
    std::lock_guard<std::mutex> instance(m_mutex_instance);
    // The records are optional, so they are not tested here.
    if (!m_crypto_wrapper || !m_credential_store) {
        return nullptr;
    }
    if (!m_default_visitor) {
        m_default_visitor = std::make_unique<CCHDefaultActionsVisitor>(m_crypto_wrapper, m_credential_store, m_records);
    }
    return m_default_visitor.get();
}

bool CCHProxyActionsVisitor::HoldsTokenFolder() {
    const std::string displaced = platform::SoftHsmTokenLock::Displaced();
    if (displaced.empty()) {
        return true;
    }
    m_logger.LogError() << "CCHProxyActionsVisitor: " << displaced << "; the token is not changed";
    return false;
}

bool CCHProxyActionsVisitor::Run(const Work& work, bool changes_token) {
    std::lock_guard<std::recursive_mutex> execution(m_mutex_execution);
    auto* visitor = DefaultVisitor();
    // The order counts: without a visitor nothing else runs, and the folder is checked before the
    // work can write. With changes_token false, HoldsTokenFolder is not called.
    const bool result = visitor != nullptr && (!changes_token || HoldsTokenFolder()) && work(*visitor);
    if (!result) {
        m_logger.LogInfo() << "CCHProxyActionsVisitor::ExecuteActionT FAILED";
    }
    return result;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
