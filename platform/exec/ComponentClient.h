#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/exec/ComponentClientReturnType.h"
#include "platform/log/Logger.h"

namespace ara::stm {

class StateSignalListener;

// The state-management client of one component: state management announces
// the component states "kInit", "kOn" and "kPrepSD" through the callback, and
// the component confirms each announced state with a result.
//
// Here, state management is played by the process's signals: a client made by
// createComponentClient announces "kInit" and "kOn" at once, then "kPrepSD" on
// SIGUSR1 and "kOn" on SIGUSR2, on a thread of its own.
class ComponentClient {
public:
    using StateChangeCallback = std::function<void(const ComponentClient&, unsigned int, const std::string&)>;

    static constexpr unsigned int kStateInit = 0;
    static constexpr unsigned int kStateOn = 1;
    static constexpr unsigned int kStatePrepareShutdown = 2;

    struct Confirmation {
        unsigned int state;
        std::string stateName;
        ComponentClientReturnType result;
    };

    // A client that announces nothing by itself (see ListenForStateSignals).
    ComponentClient(std::string name, StateChangeCallback callback);
    // Ends the signal listener first, so no announcement runs afterwards.
    ~ComponentClient();
    ComponentClient(const ComponentClient&) = delete;
    ComponentClient& operator=(const ComponentClient&) = delete;

    const std::string& Name() const { return m_name; }

    // Logs and records the confirmation.
    void ConfirmComponentState(unsigned int state, const std::string& stateName,
                               ComponentClientReturnType result) const;

    // Hands a state change to the callback on the calling thread. Exceptions
    // of the callback reach the caller.
    void Announce(unsigned int state, const std::string& stateName) const;

    // Announces "kInit" and "kOn", then turns SIGUSR1 and SIGUSR2 into
    // announcements, all on a thread of its own. False (and a log line) when
    // another client listens already or the signals cannot be taken over.
    bool ListenForStateSignals();

    // For tests: every confirmation so far, in order.
    std::vector<Confirmation> Confirmations() const;

private:
    std::string m_name;
    StateChangeCallback m_callback;
    ara::log::Logger& m_logger;
    mutable std::mutex m_confirmations_mutex;
    mutable std::vector<Confirmation> m_confirmations;
    std::unique_ptr<StateSignalListener> m_listener;
};

// The client as the process makes it: listening for state signals. Null (with
// a log line) when it cannot listen.
std::unique_ptr<ComponentClient> createComponentClient(const std::string& name,
                                                       ComponentClient::StateChangeCallback callback);

}  // namespace ara::stm
