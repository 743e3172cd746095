#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/CPnCFacadeComponent.h"
#include "app/Persistence_Privacy_Interface.h"
#include "clients/CServicePrivacysetupCltInterface.h"
#include "pnc_state/PrivacyModeMediator.h"
#include "pnc_state/PrivacyModeObserverIntf.h"
#include "tests/common/Journal.h"

namespace pnc::test {

// The privacy-setup client as the mediator meets it: delivers (mode,
// connected) to the registered callable while holding its own lock, as the
// real client does.
class FakePrivacysetupClient : public pnc::CPnCFacadeComponent,
                               public pnc::pnc_service::pnc_privacysetup_clt::CServicePrivacysetupCltInterface {
public:
    void InitComponentsFactory() override {}

    bool GetPrivacyMode(bool& pr_mode) const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        pr_mode = m_mode;
        return m_connected;
    }
    void RegisterUpdatePrModeConnStatus(std::function<bool(bool pr_mode, bool conn)> callback) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = std::move(callback);
    }

    // Changes the state without telling anybody.
    void Set(bool mode, bool connected) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mode = mode;
        m_connected = connected;
    }
    // Changes the state and tells the callable; its answer.
    bool Deliver(bool mode, bool connected) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mode = mode;
        m_connected = connected;
        return m_callback(mode, connected);
    }

private:
    mutable std::mutex m_mutex;
    bool m_mode = true;
    bool m_connected = false;
    std::function<bool(bool, bool)> m_callback;
};

class FakePrivacyPersistence : public pnc::CPnCFacadeComponent,
                               public pnc::pnc_service::pnc_service_persistence::Persistence_Privacy_Interface {
public:
    explicit FakePrivacyPersistence(std::optional<bool> stored) : m_stored(stored) {}
    void InitComponentsFactory() override {}
    void StorePrivacyValue(bool value) override { m_stored = value; }
    bool GetOldPrivacyValue(bool& value) override {
        if (m_stored) {
            value = *m_stored;
        }
        return m_stored.has_value();
    }

private:
    std::optional<bool> m_stored;
};

// Notes each mode it is told ("1" privacy on, "0" off).
class RecordingPrivacyObserver : public pnc::pnc_service::pnc_privacy_mode_mdt::PrivacyModeObserverIntf {
public:
    void PrivacyModeUpdate(bool pr_mode) override { journal.Add(pr_mode ? "1" : "0"); }
    Journal journal;
};

// Wires the mediator as the component manager wires it (the client, then a
// persistence that holds `stored`), initialises it and registers the observer.
inline void WireMediator(pnc::pnc_service::pnc_privacy_mode_mdt::PrivacyModeMediator& mediator,
                         const std::shared_ptr<FakePrivacysetupClient>& client, std::optional<bool> stored,
                         const std::shared_ptr<RecordingPrivacyObserver>& observer) {
    auto client_kind = pnc::pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_PrivacysetupClient;
    mediator.SetComponentRef(client_kind, client);
    auto persistence_kind = pnc::pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_Persistence;
    mediator.SetComponentRef(persistence_kind, std::make_shared<FakePrivacyPersistence>(stored));
    mediator.InitComponentsFactory();
    mediator.RegisterObs(observer);
}

}  // namespace pnc::test
