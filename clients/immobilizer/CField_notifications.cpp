/*
 * Caches the value of the notifications field. The subscription's handler leads to
 * ReceivedEvent_notifications, which holds m_mutex while the notifier updates the sample cache and
 * the wrapper then copies a sample into m_notifications.
 */
#include "clients/immobilizer/CField_notifications.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {

// The texts are matched to CFieldNotifier::Texts by position: three outcomes and a start text for
// subscribing, then three for receiving. Reordering that struct would silently mix up the log
// messages.
CField_notifications::CField_notifications(std::shared_ptr<CServiceImmobilizerProxyIntf> wrapper)
    : m_logger(ara::log::CreateLogger("E124", "PnC Immobilizer Field - notifications")),
      m_notifier(std::move(wrapper), pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Notifications,
                 m_logger,
                 {"CField_notifications - Subscribing to [notifications] ...",
                  "CField_notifications::SubscribeToNotifier SUCCESSFULLY for: notifications field",
                  "CField_notifications::SubscribeToNotifier FAILLED - proxy still null or other issue occurs",
                  "CField_notifications::SubscribeToNotifier FAILED unknown exceptions",
                  "CField_notifications::ReceivedEvent_notifications SUCCESSFULLY for: notifications field",
                  "CField_notifications::ReceivedEvent_notifications FAILLED - proxy still null or other issue occurs",
                  "CField_notifications::ReceivedEvent_notifications - FAILED - exceptions"}) {}

void CField_notifications::SubscribeToNotifier() {
    m_notifier.Subscribe([self = weak_from_this()] {
        // Locking the weak pointer keeps the field alive for the whole run, even if its last other
        // owner lets go meanwhile.
        if (const auto field = self.lock()) {
            field->ReceivedEvent_notifications();
        }
    });
}

void CField_notifications::ReceivedEvent_notifications() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notifier.Receive([this](CServiceImmobilizerProxyIntf& wrapper) {
        // m_notifications is rewritten in place, so the callback needs the lock taken above.
        return wrapper.GetCachedSamplesData_notifications(m_notifications);
    });
}

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
