#pragma once

#include <signal.h>

#include <memory>
#include <thread>

namespace ara::stm {

class ComponentClient;

// Plays state management for one component client: announces "kInit" and
// "kOn", then "kPrepSD" for every SIGUSR1 and "kOn" for every SIGUSR2.
// The signal handler only writes the signal number into a pipe (the one thing
// a handler may safely do); the listener's thread reads it and announces, so
// the client's callback never runs in signal context. One listener per process
// at a time; the previous signal dispositions come back when it ends.
class StateSignalListener {
public:
    // Null when another listener is active or the signals cannot be taken
    // over; the reason is logged.
    static std::unique_ptr<StateSignalListener> Start(const ComponentClient& client);

    ~StateSignalListener();
    StateSignalListener(const StateSignalListener&) = delete;
    StateSignalListener& operator=(const StateSignalListener&) = delete;

private:
    explicit StateSignalListener(const ComponentClient& client);
    void Listen();
    void Deliver(unsigned int state, const char* stateName);

    const ComponentClient& m_client;
    struct sigaction m_previous_usr1 {};
    struct sigaction m_previous_usr2 {};
    std::thread m_thread;
};

}  // namespace ara::stm
