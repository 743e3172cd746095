/*
 * Keeps the vehicle identification number and locked flag that info notifications bring.
 * SubscribeToNotifier installs a handler that leads to ReceivedEvent_info, which has the notifier
 * take the new samples and then lets the wrapper write both members in place. The two getters copy
 * them out under the same m_mutex.
 */
#include "clients/immobilizer/CField_info.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {

// m_notifier stores a reference to m_logger, so m_logger must stay declared before it in the
// class.
CField_info::CField_info(std::shared_ptr<CServiceImmobilizerProxyIntf> wrapper)
    : m_logger(ara::log::CreateLogger("E123", "PnC Service Immobilizer Field - info")),
      m_notifier(std::move(wrapper), pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Info, m_logger,
                 {"CServiceImmobilizerClient - Subscribing to [info] ...",
                  "CField_info::SubscribeToNotifier SUCCESSFULLY for: info field",
                  "CField_info::SubscribeToNotifier FAILLED - proxy still null or other issue occurs",
                  "Immobilizer CField_info::SubscribeToNotifier FAILED unknown exceptions",
                  "CField_info::ReceivedEvent_info SUCCESSFULLY for: info field",
                  "CField_info::ReceivedEvent_info FAILLED - proxy still null or other issue occurs",
                  "Immobilizer CField_info::ReceivedEvent_info - FAILED - exceptions"}) {}

void CField_info::SubscribeToNotifier() {
    // The stored handler doesn't keep the field alive; a run after its release does nothing.
    // weak_from_this() is empty until a shared_ptr owns the field, so subscribing must not move
    // into the constructor.
    m_notifier.Subscribe([self = weak_from_this()] {
        if (const auto field = self.lock()) {
            field->ReceivedEvent_info();
        }
    });
}

void CField_info::ReceivedEvent_info() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The callback runs with m_mutex held and must not call the getters, which lock the same
    // non-recursive mutex.
    m_notifier.Receive([this](CServiceImmobilizerProxyIntf& wrapper) {
        return wrapper.GetCachedSamplesData_info(m_vehicle_identification_number, m_is_locked);
    });
}

std::string CField_info::CachedVehicleIdentificationNumber() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vehicle_identification_number;
}

bool CField_info::CachedIsLocked() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_is_locked;
}

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
