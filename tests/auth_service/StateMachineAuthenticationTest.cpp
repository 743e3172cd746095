/*
 * Checks the state machine's steps 0 to 5: which message may run in which step, which events each
 * sender may send, and how the timer resets the step. The table tests build a fresh machine
 * without a timer subject for each combination, walk it to a step with EnterStep and compare the
 * outcome with a hand-written table. The timer tests use Timed_machine, where a recorder and the
 * machine hear the same subject: the journal shows the events, and the step shows the machine's
 * reaction. Log lines are read from a CaptureSink created before the call that writes them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CAuthenticationTimerSubject.h"
#include "auth_service/CStateMachineAuthentication.h"
#include "platform/log/CaptureSink.h"
#include "tests/auth_service/StateMachineSteps.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/Journal.h"

namespace {

using namespace pnc::test;
using pnc::pnc_service::pnc_auth_timer::CAuthenticationTimerSubject;
using pnc::pnc_service::pnc_auth_timer::IAuthenticationTimerObserver;
using Error = SMA::ESMAuthenticationProcessErrorType;
using TimerEvent = IAuthenticationTimerObserver::EAuthTimerEventType;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// The position in this list is the step's numeric value, and the table tests depend on it:
// kSteps[2] must be the step whose value is 2. A new order would fail their check right after
// EnterStep.
const std::vector<Step> kSteps{Step::ESMAuthStep_waiting_any_msg,
                               Step::ESMAuthStep_tls_root_ca_started,
                               Step::ESMAuthStep_expect_udpDataLinkAcknowledgments,
                               Step::ESMAuthStep_contract_chain_started,
                               Step::ESMAuthStep_expect_moSub2CaCertificates,
                               Step::ESMAuthStep_expect_contractCertificates};

int StepOf(const SMA& machine) {
    return static_cast<int>(machine.GetSMAuthenticationStepStatus());
}

// Notes the timer events it hears.
class Timer_recorder : public IAuthenticationTimerObserver {
public:
    void Update(EAuthTimerEventType event) override {
        // Indexed by the event's value, so start, stop and timeout must be 0, 1 and 2; a further
        // event type needs a name here or the read goes past the array.
        const char* names[] = {"start", "stop", "timeout"};
        journal.Add(names[static_cast<int>(event)]);
    }
    Journal journal;
};

// A timer subject whose events a recorder hears, and a registered state machine.
struct Timed_machine {
    explicit Timed_machine(std::chrono::milliseconds timeout)
        : subject(std::make_shared<CAuthenticationTimerSubject>(timeout)),
          recorder(std::make_shared<Timer_recorder>()),
          machine(std::make_shared<SMA>(subject)) {
        // The recorder listens to all three event types, so the journal holds the full order of
        // what the subject sent.
        for (const auto event : {TimerEvent::E_AuthTimerEvent_Start, TimerEvent::E_AuthTimerEvent_Stop,
                                 TimerEvent::E_AuthTimerEvent_Timeout}) {
            subject->RegisterObserver(event, recorder);
        }
        machine->RegisterObserver();
    }
    // The subject holds the machine without owning it: it forgets it first.
    ~Timed_machine() { subject->EndAllStuff(); }

    // Declared before machine because members are initialized in this order and the machine's
    // constructor takes the subject.
    std::shared_ptr<CAuthenticationTimerSubject> subject;
    std::shared_ptr<Timer_recorder> recorder;
    std::shared_ptr<SMA> machine;
};

// Covers 13 messages, 6 steps and both flag values, 156 cases in all. Each case has its own
// machine because message 2 changes the step while it is being checked.
TEST(StateMachineAuthentication, FieldExecutableByMessageAndStep) {
    // Per message 0 to 10, 11 and 255: executable ('x') in steps 0 to 5.
    const std::vector<std::pair<int, std::string>> table{
        {0, "......"}, {1, "x....."}, {2, "xxxxxx"}, {3, "xxx..."},  {4, "..x..."},  {5, "x..x.."},   {6, "....x."},
        {7, ".....x"}, {8, "x....."}, {9, "x....."}, {10, "x....."}, {11, "......"}, {255, "......"},
    };
    for (const auto& [message, executable] : table) {
        for (std::size_t step = 0; step < kSteps.size(); ++step) {
            // The flag is both input and output: a true that the caller passes in must survive, so
            // both starting values are tried.
            for (const bool given : {false, true}) {
                SCOPED_TRACE("message " + std::to_string(message) + " step " + std::to_string(step) + " flag " +
                             std::to_string(given));
                SMA machine(nullptr);
                EnterStep(machine, kSteps[step]);
                // EnterStep ignores whether its events were accepted, so a walk that went wrong is
                // caught here and not blamed on Field_Executable.
                ASSERT_EQ(StepOf(machine), static_cast<int>(step));
                bool restart = given;
                EXPECT_EQ(machine.Field_Executable(static_cast<Message>(message), restart), executable[step] == 'x');
                // Message 2 is executable everywhere, but outside step 0 it also restarts the
                // sequence. In step 4 with the flag false it returns true, sets the flag and
                // leaves the machine in step 0; in step 0 the flag stays as given.
                const bool restarts = message == 2 && step != 0;
                EXPECT_EQ(restart, given || restarts);
                EXPECT_EQ(StepOf(machine), restarts ? 0 : static_cast<int>(step));
            }
        }
    }
}

// Tries 12 senders, 10 events and 6 steps, 720 machines in all. Apart from the sequence error, the
// expected step depends on sender and event alone: sender 3 with event 1 leads to step 2 even from
// step 5. Keeping messages in order is therefore the job of Field_Executable, which callers ask
// first.
TEST(StateMachineAuthentication, EventsBySenderAndEvent) {
    // The events each sender's handler accepts and the step they lead to; -1 keeps the step.
    const std::map<int, std::map<int, int>> accepted{
        {1, {}},
        {2, {{6, -1}}},
        {3, {{2, 1}, {1, 2}}},
        {4, {{3, 0}}},
        {5, {{4, 3}, {1, 4}}},
        {6, {{1, 5}}},
        {7, {{5, 0}}},
        {8, {}},
        {9, {}},
        {10, {{7, 0}}},
    };
    // Indexed by the step before the error: steps 1 and 2 fall back to 1, steps 3 to 5 fall back
    // to 3, and step 0 stays.
    const int sequenceErrorStep[] = {0, 1, 1, 3, 3, 3};
    for (int sender = 0; sender <= 11; ++sender) {
        for (int event = 0; event <= 9; ++event) {
            for (std::size_t step = 0; step < kSteps.size(); ++step) {
                SCOPED_TRACE("sender " + std::to_string(sender) + " event " + std::to_string(event) + " step " +
                             std::to_string(step));
                SMA machine(nullptr);
                EnterStep(machine, kSteps[step]);
                SMA::SMAProcessResult result;
                const bool processed =
                    machine.ProcessEvent(static_cast<Event>(event), result, static_cast<Message>(sender));
                const auto handler = accepted.find(sender);
                bool expected = false;
                int stepAfter = static_cast<int>(step);
                // Event 0 is the sequence error. Senders 1 to 10 all accept it, so the table
                // leaves it out and it is handled before the lookup; senders 0 and 11 have no
                // entry and are refused even this.
                if (handler != accepted.end() && event == 0) {
                    expected = true;
                    stepAfter = sequenceErrorStep[step];
                } else if (handler != accepted.end() && handler->second.count(event) != 0) {
                    expected = true;
                    // For sender 2 with event 6 the table holds -1, so the step from before the
                    // call is still expected.
                    stepAfter = handler->second.at(event) < 0 ? stepAfter : handler->second.at(event);
                }
                EXPECT_EQ(processed, expected);
                // The first element of the record repeats the return value, the second is the
                // description and the third is the error type.
                EXPECT_EQ(std::get<0>(result), expected);
                EXPECT_EQ(std::get<2>(result),
                          expected ? Error::ESMAuthErr_none : Error::ESMAuthErr_unauthorized_sender);
                EXPECT_EQ(StepOf(machine), stepAfter);
            }
        }
    }
}

// One machine serves all rows, since the description depends on the sender and the event and not
// on the step that earlier rows left behind.
TEST(StateMachineAuthentication, DescriptionsOfTheRecord) {
    SMA machine(nullptr);
    struct Row {
        Message sender;
        // An int, so that a row can carry 9, which the description reports as an unknown event.
        int event;
        std::string description;
    };
    const std::vector<Row> rows{
        {Message::ESMAuthMsgType_udpDataLinkAcknowledgments, 3,
         "ProcessEvent_udpDataLinkAcknowledgments::event "
         "ESMAuthenticationEventType::ESMAuthEvent_stop_ProvideTlsRootCaCertificates - SMA set waiting for any msg"},
        {Message::ESMAuthMsgType_vehicleCertificates, 0,
         "ProcessEvent_vehicleCertificates::event ESMAuthenticationEventType::ESMAuthEvent_sequence_error - SMA "
         "Sequence Error"},
        {Message::ESMAuthMsgType_availabilities, 9,
         "ProcessEvent_availabilities::event unknown - Sender don't have permission to process this event"},
        {Message::ESMAuthMsgType_signChallenges, 8,
         "ProcessEvent_signChallenges::event ESMAuthenticationEventType::ESMAuthEvent_set_expect_any_msg - Sender "
         "don't have permission to process this event"},
    };
    for (const auto& row : rows) {
        SMA::SMAProcessResult result;
        machine.ProcessEvent(static_cast<Event>(row.event), result, row.sender);
        EXPECT_EQ(std::get<1>(result), row.description);
    }
    // These values lie just outside the senders 1 to 10 that have a handler. Both give the same
    // description, and the log line says undefined for 11 as well as for 0.
    for (const int sender : {0, 11}) {
        SCOPED_TRACE(sender);
        // A new sink for each sender, so the count of one line below covers a single call.
        ara::log::CaptureSink capture;
        SMA::SMAProcessResult result;
        EXPECT_FALSE(
            machine.ProcessEvent(Event::ESMAuthEvent_set_expect_next_message, result, static_cast<Message>(sender)));
        EXPECT_EQ(std::get<1>(result),
                  "SMAProcessEvent_UnknowOrUnauthorizedSender::event "
                  "ESMAuthenticationEventType::ESMAuthEvent_set_expect_next_message - Event not able to be processed - "
                  "unknow or unauthorized sender!");
        const auto lines = capture.Lines();
        // Must stop the test on failure, because front() on an empty list is undefined behaviour.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines.front().context, "SMAC");
        EXPECT_EQ(lines.front().text,
                  "CStateMachineAuthentication::ProcessEvent() ESMAuthMsgType_undefined - this should never happen!");
    }
}

// Calls the sequence error directly, without a sender or a record. Steps 2 and 5 go back to 1 and
// 3, where their sub-sequences begin, and the availability reads 0 afterwards.
TEST(StateMachineAuthentication, SequenceErrorReturnsToTheStartOfTheSubSequence) {
    const std::vector<std::pair<Step, int>> rows{
        {Step::ESMAuthStep_expect_udpDataLinkAcknowledgments, 1},
        {Step::ESMAuthStep_expect_contractCertificates, 3},
        {Step::ESMAuthStep_waiting_any_msg, 0},
    };
    for (const auto& [step, after] : rows) {
        SMA machine(nullptr);
        EnterStep(machine, step);
        EXPECT_TRUE(machine.SMAProcessEventSequenceError());
        EXPECT_EQ(StepOf(machine), after);
        EXPECT_EQ(machine.GetSMAuthenticationAvailability(), 0);
    }
}

TEST(StateMachineAuthentication, FullSequenceStartsAndStopsTheTimer) {
    Timed_machine timed(10s);
    SMA& machine = *timed.machine;
    // A failed ASSERT leaves only this lambda, not the test, so later messages are still sent
    // after a failure. The lambda has to return void for ASSERT to compile.
    const auto run = [&](Message message, std::vector<Event> events) {
        bool restart = false;
        ASSERT_TRUE(machine.Field_Executable(Message(message), restart)) << static_cast<int>(message);
        for (const auto event : events) {
            ASSERT_TRUE(Send(machine, message, event)) << static_cast<int>(event);
        }
    };
    run(Message::ESMAuthMsgType_tlsRootCaCertificateInformations, {Event::ESMAuthEvent_start_authentication_process});
    // The root certificate sub-sequence ends in step 0, where its first message is executable
    // again, so it can run once for each certificate.
    for (int certificate = 0; certificate < 2; ++certificate) {
        run(Message::ESMAuthMsgType_tlsRootCaCertificates,
            {Event::ESMAuthEvent_start_ProvideTlsRootCaCertificates, Event::ESMAuthEvent_set_expect_next_message});
        EXPECT_EQ(StepOf(machine), 2);
        run(Message::ESMAuthMsgType_udpDataLinkAcknowledgments,
            {Event::ESMAuthEvent_stop_ProvideTlsRootCaCertificates});
        EXPECT_EQ(StepOf(machine), 0);
    }
    run(Message::ESMAuthMsgType_moSub1CaCertificates,
        {Event::ESMAuthEvent_start_ProvideContractCertificateChain, Event::ESMAuthEvent_set_expect_next_message});
    bool restart = false;
    // Step 4 wants moSub2CaCertificates first. The refusal leaves the step at 4, so the right
    // message can still follow and move it to 5, the one step where contractCertificates may run.
    EXPECT_FALSE(machine.Field_Executable(Message::ESMAuthMsgType_contractCertificates, restart));
    EXPECT_EQ(StepOf(machine), 4);
    run(Message::ESMAuthMsgType_moSub2CaCertificates, {Event::ESMAuthEvent_set_expect_next_message});
    run(Message::ESMAuthMsgType_contractCertificates, {Event::ESMAuthEvent_stop_ProvideContractCertificateChain});
    EXPECT_EQ(StepOf(machine), 0);
    run(Message::ESMAuthMsgType_signChallenges, {Event::ESMAuthEvent_stop_authentication_process});
    EXPECT_EQ(StepOf(machine), 0);
    // Only the first and the last message touch the timer, and 10 s is long enough that no timeout
    // is expected between them.
    EXPECT_EQ(timed.recorder->journal.Entries(), (Strings{"start", "stop"}));
}

TEST(StateMachineAuthentication, TimeoutResetsAnyStep) {
    Timed_machine timed(20ms);
    // Starts at 1, since a reset could not be seen from step 0. Each pass needs the timeout of the
    // one before to have brought the machine back to step 0, where EnterStep begins.
    for (std::size_t step = 1; step < kSteps.size(); ++step) {
        SCOPED_TRACE(step);
        // Renewed in each pass; otherwise the timeout line of an earlier step would satisfy the
        // wait at once.
        ara::log::CaptureSink capture;
        ASSERT_TRUE(Send(*timed.machine, Message::ESMAuthMsgType_tlsRootCaCertificateInformations,
                         Event::ESMAuthEvent_start_authentication_process));
        EnterStep(*timed.machine, kSteps[step]);
        // The timer expires independently of this thread, so the test polls for the machine's log
        // line before it looks at the step.
        EXPECT_TRUE(Eventually([&] {
            return capture.Contains(
                "CStateMachineAuthentication::Update(): NOTIFICATION from TimerSubject on [E_AuthTimerEvent_Timeout] "
                "event type");
        }));
        EXPECT_EQ(StepOf(*timed.machine), 0);
        bool restart = false;
        // Step 5 is the only one that allows this message, so a refusal confirms that the machine
        // has left it.
        EXPECT_FALSE(timed.machine->Field_Executable(Message::ESMAuthMsgType_contractCertificates, restart));
    }
}

// The start event by itself keeps the step. Here the timer is already running, so the subject
// sends stop before the new start, and that stop takes the machine from step 3 to 0.
TEST(StateMachineAuthentication, RestartingTheRunningTimerResets) {
    Timed_machine timed(10s);
    ASSERT_TRUE(Send(*timed.machine, Message::ESMAuthMsgType_tlsRootCaCertificateInformations,
                     Event::ESMAuthEvent_start_authentication_process));
    EnterStep(*timed.machine, Step::ESMAuthStep_contract_chain_started);
    ara::log::CaptureSink capture;
    EXPECT_TRUE(Send(*timed.machine, Message::ESMAuthMsgType_tlsRootCaCertificateInformations,
                     Event::ESMAuthEvent_start_authentication_process));
    EXPECT_EQ(StepOf(*timed.machine), 0);
    EXPECT_EQ(timed.recorder->journal.Entries(), (Strings{"start", "stop", "start"}));
    EXPECT_TRUE(capture.Contains(
        "CStateMachineAuthentication::Update(): NOTIFICATION from TimerSubject on [E_AuthTimerEvent_Stop] event type"));
}

// No start was sent, yet the stop event still reaches the observers: the journal holds a single
// stop and the step goes from 2 to 0.
TEST(StateMachineAuthentication, StopWithoutATimerStillResets) {
    Timed_machine timed(10s);
    EnterStep(*timed.machine, Step::ESMAuthStep_expect_udpDataLinkAcknowledgments);
    ara::log::CaptureSink capture;
    EXPECT_TRUE(
        Send(*timed.machine, Message::ESMAuthMsgType_signChallenges, Event::ESMAuthEvent_stop_authentication_process));
    EXPECT_EQ(StepOf(*timed.machine), 0);
    EXPECT_EQ(timed.recorder->journal.Entries(), Strings{"stop"});
    EXPECT_TRUE(capture.Contains("CStateMachineAuthenticationBase::ResetAuthenticationStateMachine() call"));
}

// With a null subject, registering only logs a failure. Start is still accepted, and stop still
// takes the machine from step 4 to 0 with no timer event to trigger it.
TEST(StateMachineAuthentication, WithoutATimerSubjectStartAndStopStillSucceed) {
    ara::log::CaptureSink capture;
    SMA machine(nullptr);
    machine.RegisterObserver();
    EXPECT_TRUE(capture.Contains("CStateMachineAuthentication::RegisterObserver() FAILED!"));
    EXPECT_TRUE(Send(machine, Message::ESMAuthMsgType_tlsRootCaCertificateInformations,
                     Event::ESMAuthEvent_start_authentication_process));
    EnterStep(machine, Step::ESMAuthStep_expect_moSub2CaCertificates);
    EXPECT_TRUE(Send(machine, Message::ESMAuthMsgType_signChallenges, Event::ESMAuthEvent_stop_authentication_process));
    EXPECT_EQ(StepOf(machine), 0);
}

}  // namespace
