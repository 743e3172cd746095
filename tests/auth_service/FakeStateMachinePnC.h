#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/pnc_state/StateMachinePnCStub.h"

namespace pnc::auth_test {

// The PnC state machine as the provider sees it, reduced to what the fields
// use: the activation flag, the two attributes and the change callbacks,
// which a change runs under a lock of its own, as the real one does.
class FakeStateMachinePnC : public test::StateMachinePnCStub {
public:
    using Availability = ESMPncAvailabilityTypeAttribute;
    using Activation = ESMPncActivationTypeAttribute;

    void InitComponentsFactory() override { m_factory_done = true; }

    // Sets the attributes and tells every callback, newest first.
    void Change(Availability availability, Activation activation) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_availability = availability;
        m_activation = activation;
        for (const auto& callback : m_callbacks) {
            callback(availability, activation);
        }
    }
    void SetActive(bool active) { m_active = active; }
    std::size_t CallbackCount() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_callbacks.size();
    }

    void RegisterCallBackFncFor_AvailabilityOrActiveTypeAtrbChanged(
        const AvailabilityOrActiveTypeAtrbChangedCallback& callback) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callbacks.insert(m_callbacks.begin(), callback);
    }
    bool PnCIsActive() override { return m_active; }
    // Runs `hook` once, right after the next read of the attributes, as a change that lands then would.
    void AfterNextRead(std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(m_hook_mutex);
        m_after_read = std::move(hook);
    }
    void GetAvailAndActivTypeAttributeValue(Availability& availability, Activation& activation) const override {
        availability = m_availability;
        activation = m_activation;
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(m_hook_mutex);
            hook.swap(m_after_read);
        }
        if (hook) {
            hook();
        }
    }
    Availability GetAvailabilityTypeAttributeValue() const override { return m_availability; }
    Activation GetActivationTypeAttributeValue() const override { return m_activation; }
    void SetPnCActive(bool&& active) override { m_active = active; }

private:
    mutable std::mutex m_mutex;
    std::vector<AvailabilityOrActiveTypeAtrbChangedCallback> m_callbacks;
    std::atomic<bool> m_active{true};
    std::atomic<Availability> m_availability{Availability::ESMPncAvailabilityTypeAtrb_avail_none};
    std::atomic<Activation> m_activation{Activation::ESMPncActivationTypeAtrb_inactive};
    mutable std::mutex m_hook_mutex;
    mutable std::function<void()> m_after_read;
};

}  // namespace pnc::auth_test
