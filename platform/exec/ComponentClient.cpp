/*
 * Carries state changes to a component's callback and keeps the confirmations that come back.
 * Announce runs the callback on the calling thread, which for signals is the listener's, and the
 * callback gets the client itself so that it can confirm on it.
 */
#include "platform/exec/ComponentClient.h"

#include "platform/exec/StateSignalListener.h"
#include "platform/log/Logging.h"

namespace ara::stm {
namespace {

const char* ResultName(ComponentClientReturnType result) {
    switch (result) {
        case ComponentClientReturnType::kSuccess:
            return "kSuccess";
        case ComponentClientReturnType::kGeneralError:
            return "kGeneralError";
        case ComponentClientReturnType::kInvalid:
            return "kInvalid";
    }
    return "unknow";
}

}  // namespace

ComponentClient::ComponentClient(std::string name, StateChangeCallback callback)
    : m_name(std::move(name)),
      m_callback(std::move(callback)),
      m_logger(ara::log::CreateLogger("STMC", "State management component client")) {}

// Waits for the listener's thread while the callback and the confirmations still exist. The client
// must not be destroyed inside a callback on that thread, since a thread cannot join itself.
ComponentClient::~ComponentClient() { m_listener.reset(); }

void ComponentClient::ConfirmComponentState(unsigned int state, const std::string& stateName,
                                            ComponentClientReturnType result) const {
    m_logger.LogInfo() << "[STM] " << m_name << " confirmed state " << stateName << " (" << state << ") with "
                       << ResultName(result);
    // Confirmations may come from the listener's thread while another thread reads them.
    std::lock_guard<std::mutex> lock(m_confirmations_mutex);
    m_confirmations.push_back({state, stateName, result});
}

void ComponentClient::Announce(unsigned int state, const std::string& stateName) const {
    m_logger.LogDebug() << "[STM] announcing state " << stateName << " (" << state << ") to " << m_name;
    // Calling an empty std::function would throw, so a client without a callback only logs.
    if (m_callback) {
        m_callback(*this, state, stateName);
    }
}

bool ComponentClient::ListenForStateSignals() {
    // A repeated call keeps the running listener and returns true, without announcing "kInit" and
    // "kOn" again.
    if (!m_listener) {
        m_listener = StateSignalListener::Start(*this);
    }
    return m_listener != nullptr;
}

std::vector<ComponentClient::Confirmation> ComponentClient::Confirmations() const {
    std::lock_guard<std::mutex> lock(m_confirmations_mutex);
    return m_confirmations;
}

std::unique_ptr<ComponentClient> createComponentClient(const std::string& name,
                                                       ComponentClient::StateChangeCallback callback) {
    // The listener keeps a reference to the client, whose address stays the same when the
    // unique_ptr is moved. The callback may run before this function returns, so it must not rely
    // on the caller's pointer being set.
    auto client = std::make_unique<ComponentClient>(name, std::move(callback));
    if (!client->ListenForStateSignals()) {
        return nullptr;
    }
    return client;
}

}  // namespace ara::stm
