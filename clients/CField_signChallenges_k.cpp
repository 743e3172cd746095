/*
 * Turns the outcome of a challenge signature into a one-record value of the adapter's
 * signChallenges field and sets it through the proxy that the search delivered. SetProxyObserver
 * stores that proxy in the observer; Handle_Setter takes its own shared pointer to it, builds the
 * record and leaves the set call to the push helper. A push that comes before the proxy fails at
 * once.
 */
#include "clients/CField_signChallenges_k.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_trel_adapter {

using orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter;
using orvel::services::plugandchargetreladapter::datatypes::DT_PlugAndChargeTrelAdapter_signChallenges_errorCode;
using orvel::services::plugandchargetreladapter::datatypes::DT_signChallenges_struct;

namespace {
// The first byte of the record id that marks a signature result.
constexpr std::uint8_t kSignatureRecordId = 0x0C;
}  // namespace

CField_signChallenges_k::CField_signChallenges_k()
    : m_logger(ara::log::CreateLogger("SGNK", "PnC Trel Adapter Field - signChallenges")),
      m_proxyObserver("CField_signChallenges_k::SetProxyObserver m_proxyObserver is VALID.",
                      "CField_signChallenges_k::SetProxyObserver m_proxyObserver is NULL.", m_logger),
      m_push({"CField_signChallenges_k::Handle_Setter - sending the signChallenges might take a while...",
              "CField_signChallenges_k::Handle_Setter - FAILED - exceptions",
              "CField_signChallenges_k::Handle_Setter - signChallenges - SUCCESSFULLY Set!"},
             m_logger) {}

bool CField_signChallenges_k::SetProxyObserver(std::shared_ptr<PlugAndChargeTrelAdapterProxy> proxy) {
    return m_proxyObserver.Set(std::move(proxy));
}

bool CField_signChallenges_k::Handle_Setter(std::vector<unsigned char> const& signature, bool ok) {
    m_logger.LogInfo() << "CField_signChallenges_k::Handle_Setter data.size() = " << signature.size();
    const auto proxy = m_proxyObserver.Get();
    if (!proxy) {
        m_logger.LogInfo() << "CField_signChallenges_k::Handle_Setter - FAILED - proxy null";
        return false;
    }
    DT_signChallenges_struct record;
    // Aggregate initialization puts 0x0C into byte 0 and zeroes the other 15 bytes.
    record.id = std::array<std::uint8_t, 16>{kSignatureRecordId};
    if (ok) {
        record.data = signature;
    }
    record.errorCode = DT_PlugAndChargeTrelAdapter_signChallenges_errorCode{ok ? 0u : 1u};
    PlugAndChargeTrelAdapter::signChallenges::FieldType value;
    value.push_back(std::move(record));
    // The lambda owns its proxy pointer and the record list, so neither depends on this frame, nor
    // on the observer, which may be given another proxy while the set call is waiting.
    return m_push.Push([proxy, value = std::move(value)] { return proxy->signChallenges.Set(value); });
}

}  // namespace pnc::pnc_service::pnc_trel_adapter
