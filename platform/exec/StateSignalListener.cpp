/*
 * Turns SIGUSR1 and SIGUSR2 into announcements on an ordinary thread. The handler only writes the
 * signal's number into a process-wide pipe; the listener's thread reads it there and calls the
 * client, so the component's code never runs inside a signal handler. Start claims the single
 * listener slot, empties the pipe and installs the handlers before the thread begins. The
 * destructor sends an end byte through the same pipe, joins the thread, restores the former
 * handlers and then frees the slot.
 */
#include "platform/exec/StateSignalListener.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/exec/ComponentClient.h"
#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace ara::stm {
namespace {

// Written by the listener to make its thread end.
constexpr unsigned char kEndListening = 0;

struct SignalPipe {
    int readEnd = -1;
    int writeEnd = -1;
};

// One pipe for the whole process, never closed: a handler that runs late can
// never write into a descriptor that has been closed and reused.
const SignalPipe& ThePipe() {
    // Initialised once, even when threads race. O_NONBLOCK keeps the handler from hanging on a
    // full pipe and lets DrainPipe stop at an empty one.
    static const SignalPipe pipe = [] {
        SignalPipe ends;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            ends.readEnd = fds[0];
            ends.writeEnd = fds[1];
        }
        return ends;
    }();
    return pipe;
}

std::atomic<int> g_pipe_write_end{-1};
std::atomic<bool> g_listener_active{false};

extern "C" void OnStateSignal(int signal) {
    // write() may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const int fd = g_pipe_write_end.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

ara::log::Logger& Log() { return ara::log::CreateLogger("STMC", "State management component client"); }

void DrainPipe(int fd) {
    unsigned char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

std::unique_ptr<StateSignalListener> StateSignalListener::Start(const ComponentClient& client) {
    const SignalPipe& pipe = ThePipe();
    if (pipe.readEnd < 0) {
        Log().LogError() << "[STM] cannot listen for state signals: no pipe (" << std::strerror(errno) << ")";
        return nullptr;
    }
    // exchange() returns the old value, so of two racing starts just one sees false and goes on.
    if (g_listener_active.exchange(true)) {
        Log().LogError() << "[STM] cannot listen for state signals: another component client listens already";
        return nullptr;
    }
    // Signals that came after the former listener's end byte may still lie in the pipe. They must
    // go before the new handlers are installed, or they would be announced to this client.
    DrainPipe(pipe.readEnd);
    g_pipe_write_end = pipe.writeEnd;
    return std::unique_ptr<StateSignalListener>(new StateSignalListener(client));
}

StateSignalListener::StateSignalListener(const ComponentClient& client) : m_client(client) {
    struct sigaction action {};
    action.sa_handler = OnStateSignal;
    sigemptyset(&action.sa_mask);
    // Restarts many interrupted system calls in the process's other code; poll() is not among
    // them, hence the EINTR case in Listen.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, &m_previous_usr1);
    ::sigaction(SIGUSR2, &action, &m_previous_usr2);
    // Started after the handlers are in place: a signal that arrives during the first two
    // announcements waits in the pipe.
    m_thread = std::thread([this] {
        pnc::platform::NameThisThread("pnc-state-sig");
        Listen();
    });
}

StateSignalListener::~StateSignalListener() {
    const unsigned char end = kEndListening;
    // Retries while the pipe is full, as without the end byte the join below would not return.
    while (::write(ThePipe().writeEnd, &end, 1) != 1 && (errno == EINTR || errno == EAGAIN)) {
        std::this_thread::yield();
    }
    m_thread.join();
    ::sigaction(SIGUSR1, &m_previous_usr1, nullptr);
    ::sigaction(SIGUSR2, &m_previous_usr2, nullptr);
    // Cleared last, so that a new listener cannot install its handlers before the former ones are
    // restored, which would overwrite them.
    g_listener_active = false;
}

void StateSignalListener::Listen() {
    Deliver(ComponentClient::kStateInit, "kInit");
    Deliver(ComponentClient::kStateOn, "kOn");
    const int readEnd = ThePipe().readEnd;
    for (;;) {
        pollfd ready{readEnd, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            Log().LogError() << "[STM] state signals can no longer be read: " << std::strerror(errno);
            return;
        }
        unsigned char numbers[64];
        const ssize_t count = ::read(readEnd, numbers, sizeof numbers);
        // A failed read gives -1, which skips the loop and leads back to poll(). Bytes are handled
        // in order: for SIGUSR1, end, SIGUSR2 only "kPrepSD" is announced.
        for (ssize_t i = 0; i < count; ++i) {
            switch (numbers[i]) {
                case kEndListening:
                    return;
                case SIGUSR1:
                    Deliver(ComponentClient::kStatePrepareShutdown, "kPrepSD");
                    break;
                case SIGUSR2:
                    Deliver(ComponentClient::kStateOn, "kOn");
                    break;
                default:
                    break;
            }
        }
    }
}

// An exception that left the thread's function would end the process through std::terminate, so
// both kinds are caught and logged here.
void StateSignalListener::Deliver(unsigned int state, const char* stateName) {
    // The listener must outlive a failing component, as the platform's would.
    try {
        m_client.Announce(state, stateName);
    } catch (const std::exception& error) {
        Log().LogError() << "[STM] the state change " << stateName << " failed in the component: " << error.what();
    } catch (...) {
        Log().LogError() << "[STM] the state change " << stateName << " failed in the component";
    }
}

}  // namespace ara::stm
