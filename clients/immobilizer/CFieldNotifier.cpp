#include "clients/immobilizer/CFieldNotifier.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {
namespace {

using rin::com::cpp_binding::Event_cache_update_policy;

constexpr unsigned long kNotificationsCacheSize = 2;

}  // namespace

CFieldNotifier::CFieldNotifier(std::shared_ptr<CServiceImmobilizerProxyIntf> wrapper,
                               pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field, const ara::log::Logger& logger,
                               Texts texts)
    : m_wrapper(std::move(wrapper)), m_field(field), m_logger(logger), m_texts(std::move(texts)) {}

void CFieldNotifier::Subscribe(std::function<void()> handler) const {
    m_logger.LogInfo() << m_texts.subscribing;
    bool subscribed = false;
    try {
        // The cache gets its final policy before the handler may run: a later
        // policy change empties the cache, and with it the value sent as the
        // subscription begins, which a field that never changes sends once.
        subscribed = m_wrapper && m_wrapper->Subscribe(Event_cache_update_policy::newest_n, kNotificationsCacheSize, m_field) &&
                     m_wrapper->SetReceiveHandler(std::move(handler), m_field);
    } catch (...) {
        m_logger.LogInfo() << m_texts.subscribeException;
    }
    m_logger.LogInfo() << (subscribed ? m_texts.subscribed : m_texts.subscribeFailed);
}

void CFieldNotifier::Receive(const std::function<bool(CServiceImmobilizerProxyIntf&)>& read) const {
    bool received = false;
    try {
        if (m_wrapper) {
            switch (m_wrapper->Update(m_field)) {
                case EUpdateResult::E_UR_NoNewSample:
                    return;
                case EUpdateResult::E_UR_NewSamples:
                    received = read(*m_wrapper);
                    break;
                case EUpdateResult::E_UR_Failed:
                    break;
            }
        }
    } catch (...) {
        m_logger.LogInfo() << m_texts.receiveException;
        received = false;
    }
    m_logger.LogInfo() << (received ? m_texts.received : m_texts.receiveFailed);
}

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
