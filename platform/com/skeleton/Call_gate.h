#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace rin::com::someip {

// Lets a skeleton stop offering while calls are queued or running. Each call
// takes a ticket of the current offer when it is dispatched and enters the
// gate when it starts; ending the offer makes later entries with older tickets
// fail and waits for the calls inside. Calls hold the gate by shared pointer,
// so a queued call never touches a skeleton that is gone.
class Call_gate {
public:
    std::uint64_t Ticket();
    // False when the offer of the ticket has ended: the call must not run its handler.
    bool Enter(std::uint64_t ticket);
    void Leave();
    // Ends the current offer and waits until no call is inside, apart from the one running on this
    // thread when the caller is itself a call of this gate.
    void EndOffer();

private:
    std::mutex m_mutex;
    std::condition_variable m_left;
    std::uint64_t m_offer = 0;
    std::size_t m_inside = 0;
};

}  // namespace rin::com::someip
