/*
 * Sends the adapter the result of a root certificate report as a field value. SetProxyObserver has
 * to supply a proxy first; Handle_Setter then builds a single record and lets the push helper
 * issue the set request and wait for the answer.
 */
#include "clients/CField_reportUnknownRootCertificates_k.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_trel_adapter {

using orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter;
using orvel::services::plugandchargetreladapter::datatypes::
    DT_PlugAndChargeTrelAdapter_reportUnknownRootCertificates_responseCode;
using orvel::services::plugandchargetreladapter::datatypes::DT_reportUnknownRootCertificates_struct;

namespace {
// The first byte of the record id that marks a report result.
constexpr std::uint8_t kReportRecordId = 0x0B;
}  // namespace

// The three push texts are matched by position: waiting, failed, succeeded.
CField_reportUnknownRootCertificates_k::CField_reportUnknownRootCertificates_k()
    : m_logger(ara::log::CreateLogger("UKNK", "PnC Trel Adapter Field - reportUnknownRootCertificates")),
      m_proxyObserver("CField_reportUnknownRootCertificates_k::SetProxyObserver m_proxyObserver is VALID.",
                      "CField_reportUnknownRootCertificates_k::SetProxyObserver m_proxyObserver is NULL.", m_logger),
      m_push({"CField_reportUnknownRootCertificates_k::Handle_Setter - sending the reportUnknownRootCertificates "
              "might take a while...",
              "CField_reportUnknownRootCertificates_k::Handle_Setter - FAILED - exceptions",
              "CField_reportUnknownRootCertificates_k::Handle_Setter - responseCode type - SUCCESSFULLY Set!"},
             m_logger) {}

bool CField_reportUnknownRootCertificates_k::SetProxyObserver(std::shared_ptr<PlugAndChargeTrelAdapterProxy> proxy) {
    return m_proxyObserver.Set(std::move(proxy));
}

// Blocks the caller until the adapter has answered or the request has failed. Without a proxy it
// returns false at once and sends nothing.
bool CField_reportUnknownRootCertificates_k::Handle_Setter(bool successfullyProcessed) {
    m_logger.LogInfo() << "CField_reportUnknownRootCertificates_k::Handle_Setter "
                       << "successfullyProcessed = " << successfullyProcessed;
    const auto proxy = m_proxyObserver.Get();
    if (!proxy) {
        m_logger.LogInfo() << "CField_reportUnknownRootCertificates_k::Handle_Setter - FAILED - proxy null";
        return false;
    }
    DT_reportUnknownRootCertificates_struct record;
    // Sets the first byte only; the other fifteen are zero.
    record.id = std::array<std::uint8_t, 16>{kReportRecordId};
    // The code is the reverse of the flag: true gives 0, false gives 1.
    record.responseCode =
        DT_PlugAndChargeTrelAdapter_reportUnknownRootCertificates_responseCode{successfullyProcessed ? 0u : 1u};
    PlugAndChargeTrelAdapter::reportUnknownRootCertificates::FieldType value;
    value.push_back(std::move(record));
    // The lambda holds its own copies of the proxy pointer and the value, because Push may run it
    // on another thread.
    return m_push.Push([proxy, value = std::move(value)] { return proxy->reportUnknownRootCertificates.Set(value); });
}

}  // namespace pnc::pnc_service::pnc_trel_adapter
