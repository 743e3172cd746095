/*
 * Runs one state machine from six threads while its 1 ms timer may expire at any moment, and
 * checks that the step stays within range. Five threads play message handlers that share a mutex,
 * and the sixth sends events without it. The thread bodies capture the locals by reference, so all
 * threads are joined before the flag is judged and the timer subject is shut down.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "app/CAuthenticationTimerSubject.h"
#include "tests/auth_service/StateMachineSteps.h"
#include "tests/common/BoundedThread.h"

namespace {

using namespace pnc::test;
using namespace std::chrono_literals;
using pnc::pnc_service::pnc_auth_timer::CAuthenticationTimerSubject;

// Handlers under a provider-like lock, a worker without it and a timer that expires again and again all
// move one sequence: no race, no deadlock, and the step never leaves 0 to 5.
TEST(StateMachineAuthenticationConcurrency, HandlersWorkerAndTimerTogether) {
    auto subject = std::make_shared<CAuthenticationTimerSubject>(1ms);
    auto machine = std::make_shared<SMA>(subject);
    machine->RegisterObserver();
    std::mutex providerLock;
    // Starts true and is only ever set to false, so one bad step seen by any thread is remembered
    // until the end.
    std::atomic<bool> stepInRange{true};
    const auto checkStep = [&] {
        if (static_cast<int>(machine->GetSMAuthenticationStepStatus()) > 5) {
            stepInRange = false;
        }
    };
    constexpr int kRounds = 300;

    // sender and events are copied into the returned closure because they die when this call
    // returns; the rest outlives the threads and is captured by reference.
    const auto handler = [&](Message sender, std::vector<Event> events) {
        return [&, sender, events] {
            for (int round = 0; round < kRounds; ++round) {
                // Held from the check to the last event, so no other handler can move the step in
                // between; the worker and the timer still can.
                std::lock_guard<std::mutex> lock(providerLock);
                bool restart = false;
                const bool executable = machine->Field_Executable(Message(sender), restart);
                for (const auto event : events) {
                    // A refused message sends a sequence error in place of each of its events, so
                    // one with two events sends two.
                    Send(*machine, sender, executable ? event : Event::ESMAuthEvent_sequence_error);
                    checkStep();
                }
            }
        };
    };
    std::vector<std::unique_ptr<BoundedThread>> threads;
    threads.push_back(std::make_unique<BoundedThread>(handler(Message::ESMAuthMsgType_tlsRootCaCertificateInformations,
                                                              {Event::ESMAuthEvent_start_authentication_process})));
    threads.push_back(std::make_unique<BoundedThread>(handler(
        Message::ESMAuthMsgType_tlsRootCaCertificates,
        {Event::ESMAuthEvent_start_ProvideTlsRootCaCertificates, Event::ESMAuthEvent_set_expect_next_message})));
    threads.push_back(std::make_unique<BoundedThread>(handler(
        Message::ESMAuthMsgType_udpDataLinkAcknowledgments, {Event::ESMAuthEvent_stop_ProvideTlsRootCaCertificates})));
    threads.push_back(std::make_unique<BoundedThread>(handler(
        Message::ESMAuthMsgType_moSub1CaCertificates,
        {Event::ESMAuthEvent_start_ProvideContractCertificateChain, Event::ESMAuthEvent_set_expect_next_message})));
    threads.push_back(std::make_unique<BoundedThread>(handler(
        Message::ESMAuthMsgType_contractCertificates, {Event::ESMAuthEvent_stop_ProvideContractCertificateChain})));
    // The signing worker holds no provider lock.
    threads.push_back(std::make_unique<BoundedThread>([&] {
        for (int round = 0; round < kRounds; ++round) {
            Send(*machine, Message::ESMAuthMsgType_signChallenges,
                 round % 2 == 0 ? Event::ESMAuthEvent_sequence_error : Event::ESMAuthEvent_stop_authentication_process);
            checkStep();
        }
    }));
    for (auto& thread : threads) {
        thread->Join(5s);
    }
    EXPECT_TRUE(stepInRange);
    subject->EndAllStuff();
}

}  // namespace
