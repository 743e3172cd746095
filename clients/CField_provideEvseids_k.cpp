/*
 * Passes the adapter proxy on to an observer set up with one text for a valid pointer and one for
 * null.
 */
#include "clients/CField_provideEvseids_k.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_trel_adapter {

// m_logger has to stay declared before m_proxyObserver, which is given it during initialisation.
CField_provideEvseids_k::CField_provideEvseids_k()
    : m_logger(ara::log::CreateLogger("EVVK", "PnC Trel Adapter Field - provideEvseids")),
      m_proxyObserver("CField_provideEvseids_k::SetProxyObserver m_proxyObserver is VALID ptr.",
                      "CField_provideEvseids_k::SetProxyObserver m_proxyObserver is NULL ptr.", m_logger) {}

bool CField_provideEvseids_k::SetProxyObserver(std::shared_ptr<PlugAndChargeTrelAdapterProxy> proxy) {
    return m_proxyObserver.Set(std::move(proxy));
}

}  // namespace pnc::pnc_service::pnc_trel_adapter
