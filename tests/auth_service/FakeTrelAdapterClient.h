#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "app/CPnCFacadeComponent.h"
#include "clients/CPnCTrelAdapterClientIntf.h"

namespace pnc::auth_test {

// The adapter client as the provider sees it: the zorn side stores every
// report it forwards; records every push and, while held, keeps pushes
// waiting, as a slow adapter would.
class FakeTrelAdapterClient : public pnc_service::pnc_trel_adapter::CPnCTrelAdapterClientIntf,
                              public CPnCFacadeComponent {
public:
    struct Push {
        std::vector<unsigned char> data;
        bool ok;
    };

    void InitComponentsFactory() override { m_factory_done = true; }

    bool Field_signChallenges_Set(std::vector<unsigned char> const& signature, bool ok) override {
        return Record({signature, ok});
    }
    bool Field_UnknownRootCertificate_Set(
        std::vector<unsigned char> const& /*evseId*/, std::vector<unsigned char> const& certificate,
        bool /*isV2gRoot*/, bool ok,
        const std::function<void(pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME)>& forwarded) override {
        if (ok && forwarded) {
            forwarded(pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Stored);
        }
        return Record({certificate, ok});
    }

    // Keeps pushes waiting until released, at the latest as the hold goes:
    // declared after the service, it lets a test that fails before its
    // release end, however long a loaded machine took to get there.
    class HeldPushes {
    public:
        explicit HeldPushes(FakeTrelAdapterClient& client) : m_client(client) {}
        HeldPushes(const HeldPushes&) = delete;
        HeldPushes& operator=(const HeldPushes&) = delete;
        ~HeldPushes() { m_client.Release(); }

    private:
        FakeTrelAdapterClient& m_client;
    };
    [[nodiscard]] HeldPushes Hold() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = true;
        return HeldPushes(*this);
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Until `count` pushes wait at once.
    bool WaitForWaitingPush(int count = 1) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_waiting >= count; });
    }
    std::vector<Push> Pushes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pushes;
    }

private:
    bool Record(Push push) {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_held; });
        --m_waiting;
        m_pushes.push_back(std::move(push));
        m_changed.notify_all();
        return true;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_waiting = 0;
    std::vector<Push> m_pushes;
};

}  // namespace pnc::auth_test
