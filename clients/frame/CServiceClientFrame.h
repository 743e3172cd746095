#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CPnCFacadeComponent.h"
#include "app/SleepResumingAfterSignals.h"
#include "clients/frame/CFieldBase.h"
#include "clients/frame/CFieldMap.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::service_client_frame {

// The component side of a client of a consumed SOME/IP service whose fields
// send notifications: it owns one field object per field, starts the search
// through its proxy wrapper (whose StartFindService, Unsubscribe and
// StopFindService it uses), subscribes every field once the service is found,
// and stops. `Key` is the client's field enumeration.
template <typename Key, typename ProxyIntf>
class CServiceClientFrame : public pnc::CPnCFacadeComponent {
public:
    using FieldFactory = std::function<std::shared_ptr<CFieldBase>()>;

    static constexpr std::chrono::milliseconds kPauseAfterSubscription{10};

    // Creates the field objects once; a failure leaves the client without search.
    void InitComponentsFactory() override {
        if (m_factory_done) {
            return;
        }
        m_fields_ready = m_fields.Create(m_factories, m_name, m_logger);
        m_factory_done = true;
    }

    // Starts the search once; the subscriptions follow on the search's thread.
    void Run() override {
        if (m_running) {
            return;
        }
        m_logger.LogInfo() << m_name << "::Run - StartService";
        bool started = false;
        try {
            started = m_factory_done && m_fields_ready && HandleAndSubscribe();
        } catch (...) {
            started = false;
        }
        m_running = true;
        if (!started) {
            m_logger.LogInfo() << m_name << "::Run FAILLED!";
        }
    }

    // Unsubscribes every field (which also removes its receive handler), stops
    // the search and drops the field objects.
    void Stop() override {
        m_logger.LogInfo() << m_name << " - Stop Working process...";
        std::string closing = m_name + "::StopService - Working process STOPPED!";
        if (m_factory_done && m_fields_ready && m_running && m_wrapper) {
            m_logger.LogInfo() << m_name << " - Unsubscribe from server";
            try {
                for (const auto& entry : m_factories) {
                    if (FieldHasNotifier(Key{entry.first})) {
                        m_wrapper->Unsubscribe(entry.first);
                    }
                }
                m_wrapper->StopFindService();
                m_search_started = false;
            } catch (...) {
                closing = m_name + "::StopService - Stop or Unsubscribe FAILLED - catch error!";
            }
        }
        m_fields.Clear();
        m_running = false;
        m_logger.LogInfo() << closing;
    }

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
        for (const auto& field : m_fields.All()) {
            if (field->HasNotifier()) {
                field->SubscribeToNotifier();
                pnc::SleepResumingAfterSignals(kPauseAfterSubscription);
            }
        }
    }

    // False when the client has no object for the field.
    bool FieldHasNotifier(Key&& field) const {
        const auto object = m_fields.Find(field);
        return object && object->HasNotifier();
    }

protected:
    // `fields` makes the field objects in the order given; that order is also the order of Stop.
    CServiceClientFrame(std::shared_ptr<ProxyIntf> wrapper, std::string name, const ara::log::Logger& logger,
                        std::vector<std::pair<Key, FieldFactory>> fields)
        : m_wrapper(std::move(wrapper)), m_logger(logger), m_name(std::move(name)), m_factories(std::move(fields)) {}

    // The search calls back into this object, so a client dropped without Stop ends it first.
    ~CServiceClientFrame() override {
        if (m_search_started) {
            m_wrapper->StopFindService();
        }
    }

    std::shared_ptr<CFieldBase> Field(Key key) const { return m_fields.Find(key); }

    const std::shared_ptr<ProxyIntf> m_wrapper;
    const ara::log::Logger& m_logger;

private:
    const std::string m_name;
    const std::vector<std::pair<Key, FieldFactory>> m_factories;
    CFieldMap<Key, CFieldBase> m_fields;
    bool m_fields_ready = false;
    bool m_search_started = false;
};

}  // namespace pnc::pnc_service::service_client_frame
