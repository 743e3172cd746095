#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CPnCFacadeComponent.h"
#include "app/SleepResumingAfterSignals.h"
#include "clients/frame/CFieldMap.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::service_client_frame {

// The component life of a client of a consumed SOME/IP service: the field
// objects are made once, Run starts the search once, and Stop ends the
// search and drops the field objects, so that later calls find no field.
// The client says how its search starts and ends. `Key` is the client's field
// enumeration, `FieldBase` the base of its field objects.
template <typename Key, typename FieldBase>
class CServiceClientLifecycle : public pnc::CPnCFacadeComponent {
public:
    using FieldFactory = std::function<std::shared_ptr<FieldBase>()>;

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
            started = m_factory_done && m_fields_ready && StartSearch();
        } catch (...) {
            started = false;
        }
        m_running = true;
        if (!started) {
            m_logger.LogInfo() << m_name << "::Run FAILLED!";
        }
    }

    void Stop() override {
        m_logger.LogInfo() << m_stopping_line;
        std::string closing = m_name + "::StopService - Working process STOPPED!";
        if (m_factory_done && m_fields_ready && m_running) {
            try {
                EndSearch();
            } catch (...) {
                closing = m_name + "::StopService - Stop or Unsubscribe FAILLED - catch error!";
            }
        }
        m_fields.Clear();
        m_running = false;
        m_logger.LogInfo() << closing;
    }

protected:
    // `fields` makes the field objects in the order given; `stoppingLine` is the first line of Stop.
    CServiceClientLifecycle(std::string name, std::string stoppingLine, const ara::log::Logger& logger,
                            std::vector<std::pair<Key, FieldFactory>> fields)
        : m_logger(logger),
          m_name(std::move(name)),
          m_factories(std::move(fields)),
          m_stopping_line(std::move(stoppingLine)) {}

    // With every field object made: false when the search did not start.
    virtual bool StartSearch() = 0;
    // A running client's subscriptions and search end; a throw gives Stop its failure line.
    virtual void EndSearch() = 0;

    // The service was found: every field object gets `handOver`, then, when it has a notifier, subscribes it.
    template <typename HandOver>
    void SubscribeFields(HandOver&& handOver) {
        for (const auto& field : m_fields.All()) {
            handOver(*field);
            if (field->HasNotifier()) {
                field->SubscribeToNotifier();
                pnc::SleepResumingAfterSignals(kPauseAfterSubscription);
            }
        }
    }

    // Empty when the client has no object for the field (before initialisation, after Stop).
    std::shared_ptr<FieldBase> Field(Key key) const { return m_fields.Find(key); }

    const ara::log::Logger& m_logger;
    const std::string m_name;
    const std::vector<std::pair<Key, FieldFactory>> m_factories;

private:
    const std::string m_stopping_line;
    CFieldMap<Key, FieldBase> m_fields;
    bool m_fields_ready = false;
};

}  // namespace pnc::pnc_service::service_client_frame
