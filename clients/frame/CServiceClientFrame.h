#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clients/frame/CFieldBase.h"
#include "clients/frame/CServiceClientLifecycle.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::service_client_frame {

// The component side of a client of a consumed SOME/IP service whose fields
// send notifications: it starts the search through its proxy wrapper (whose
// StartFindService, Unsubscribe and StopFindService it uses) and subscribes
// every field once the service is found. `Key` is the client's field enumeration.
template <typename Key, typename ProxyIntf>
class CServiceClientFrame : public CServiceClientLifecycle<Key, CFieldBase> {
    using Lifecycle = CServiceClientLifecycle<Key, CFieldBase>;

public:
    using typename Lifecycle::FieldFactory;

    // False, logged, without a wrapper or when the search does not start.
    bool HandleAndSubscribe() {
        m_logger.LogInfo() << m_name << " - StartFindService";
        if (!m_wrapper || !m_wrapper->StartFindService([this] { HandleAndSubscribeFields(); })) {
            m_logger.LogInfo() << m_name << "::HandleAndSubscribe - FAILLED";
            return false;
        }
        m_search_started = true;
        return true;
    }

    // The service was found: subscribes every field that has a notifier.
    void HandleAndSubscribeFields() {
        m_logger.LogInfo() << m_name << "::HandleAndSubscribeFields in";
        this->SubscribeFields([](CFieldBase&) {});
    }

    // False when the client has no object for the field.
    bool FieldHasNotifier(Key&& field) const {
        const auto object = this->Field(field);
        return object && object->HasNotifier();
    }

protected:
    // `fields` makes the field objects in the order given; that order is also the order of Stop.
    CServiceClientFrame(std::shared_ptr<ProxyIntf> wrapper, std::string name, const ara::log::Logger& logger,
                        std::vector<std::pair<Key, FieldFactory>> fields)
        : Lifecycle(name, name + " - Stop Working process...", logger, std::move(fields)),
          m_wrapper(std::move(wrapper)) {}

    // The search calls back into this object, so a client dropped without Stop ends it first.
    ~CServiceClientFrame() override {
        if (m_search_started) {
            m_wrapper->StopFindService();
        }
    }

    using Lifecycle::m_logger;

    const std::shared_ptr<ProxyIntf> m_wrapper;

private:
    using Lifecycle::m_factories;
    using Lifecycle::m_name;

    bool StartSearch() override { return HandleAndSubscribe(); }

    // Unsubscribes every field (which also removes its receive handler) and stops the search.
    void EndSearch() override {
        if (!m_wrapper) {
            return;
        }
        m_logger.LogInfo() << m_name << " - Unsubscribe from server";
        for (const auto& entry : m_factories) {
            if (FieldHasNotifier(Key{entry.first})) {
                m_wrapper->Unsubscribe(entry.first);
            }
        }
        m_wrapper->StopFindService();
        m_search_started = false;
    }

    bool m_search_started = false;
};

}  // namespace pnc::pnc_service::service_client_frame
