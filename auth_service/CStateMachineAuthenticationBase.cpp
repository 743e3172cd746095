/*
 * Keeps the step of the message sequence and the availability flag. Field_Executable tells whether
 * a message may act in the current step; HandleStepEvent then turns the event reported by a field
 * into a step change, a rewind after a sequence error, or a refusal. The methods that read or
 * change this state lock m_state_mutex themselves. The mutex is not recursive, so none of them may
 * be called while it is held.
 */
#include "auth_service/CStateMachineAuthenticationBase.h"

#include <array>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_sm_auth {
namespace {

using Base = CStateMachineAuthenticationBase;
using Step = Base::ESMAuthenticationStepStatus;

// Entry n names the message of value n. A new message needs its entry at the same index here and
// in kExecutableSteps, and both array sizes raised.
constexpr std::array<const char*, 11> kMessageNames{
    "ESMAuthenticationMessageType::ESMAuthMsgType_undefined",
    "ESMAuthenticationMessageType::ESMAuthMsgType_availabilities",
    "ESMAuthenticationMessageType::ESMAuthMsgType_tlsRootCaCertificateInformations",
    "ESMAuthenticationMessageType::ESMAuthMsgType_tlsRootCaCertificates",
    "ESMAuthenticationMessageType::ESMAuthMsgType_udpDataLinkAcknowledgments",
    "ESMAuthenticationMessageType::ESMAuthMsgType_moSub1CaCertificates",
    "ESMAuthenticationMessageType::ESMAuthMsgType_moSub2CaCertificates",
    "ESMAuthenticationMessageType::ESMAuthMsgType_contractCertificates",
    "ESMAuthenticationMessageType::ESMAuthMsgType_reportUnknownRootCertificates",
    "ESMAuthenticationMessageType::ESMAuthMsgType_vehicleCertificates",
    "ESMAuthenticationMessageType::ESMAuthMsgType_signChallenges",
};

// Indexed by the event's value. With fewer names than the array size, the last entries would be
// null pointers, which the answers below would append to a std::string.
constexpr std::array<const char*, 9> kEventNames{
    "ESMAuthenticationEventType::ESMAuthEvent_sequence_error",
    "ESMAuthenticationEventType::ESMAuthEvent_set_expect_next_message",
    "ESMAuthenticationEventType::ESMAuthEvent_start_ProvideTlsRootCaCertificates",
    "ESMAuthenticationEventType::ESMAuthEvent_stop_ProvideTlsRootCaCertificates",
    "ESMAuthenticationEventType::ESMAuthEvent_start_ProvideContractCertificateChain",
    "ESMAuthenticationEventType::ESMAuthEvent_stop_ProvideContractCertificateChain",
    "ESMAuthenticationEventType::ESMAuthEvent_start_authentication_process",
    "ESMAuthenticationEventType::ESMAuthEvent_stop_authentication_process",
    "ESMAuthenticationEventType::ESMAuthEvent_set_expect_any_msg",
};

constexpr const char* kUnknown = "unknown";

// The steps in which each message may act, one bit per step, indexed by the message.
constexpr std::array<std::uint8_t, 11> kExecutableSteps{
    0b000000,  // undefined
    0b000001,  // availabilities
    0b111111,  // tlsRootCaCertificateInformations
    0b000111,  // tlsRootCaCertificates
    0b000100,  // udpDataLinkAcknowledgments
    0b001001,  // moSub1CaCertificates
    0b010000,  // moSub2CaCertificates
    0b100000,  // contractCertificates
    0b000001,  // reportUnknownRootCertificates
    0b000001,  // vehicleCertificates
    0b000001,  // signChallenges
};

}  // namespace

CStateMachineAuthenticationBase::CStateMachineAuthenticationBase()
    : m_logger(ara::log::CreateLogger("SMAB", "PnC State Machine Auth Base")) {
    ResetAuthenticationStateMachine();
}

// Const although it can move the step, which is why m_step is mutable. The restart and the test of
// the step happen under one lock, so a timer reset cannot fall between them.
bool CStateMachineAuthenticationBase::Field_Executable(ESMAuthenticationMessageType&& message, bool& restart) const {
    std::lock_guard<std::mutex> lock(m_state_mutex);
    if (m_availability != 0) {
        return false;
    }
    const auto index = static_cast<std::size_t>(message);
    // Keeps a value beyond the enumeration, 11 or more, from reading past the table.
    if (index >= kExecutableSteps.size()) {
        return false;
    }
    // `restart` is written only here, so the caller has to set it to false beforehand.
    if (message == ESMAuthenticationMessageType::ESMAuthMsgType_tlsRootCaCertificateInformations &&
        m_step != Step::ESMAuthStep_waiting_any_msg) {
        m_step = Step::ESMAuthStep_waiting_any_msg;
        restart = true;
    }
    // Example: moSub1CaCertificates has the mask 0b001001. In step 3 the shifted bit is 0b001000
    // and the message may act; in step 4 it is 0b010000, the result is 0 and the message is
    // refused.
    return (kExecutableSteps[index] & (1u << static_cast<unsigned>(m_step))) != 0;
}

// The rewind leads to a step whose mask admits the first message of the sub-sequence again. A
// contractCertificates failure in step 5 goes to step 3, where moSub1CaCertificates may act but
// moSub2CaCertificates may not.
bool CStateMachineAuthenticationBase::SMAProcessEventSequenceError() {
    std::lock_guard<std::mutex> lock(m_state_mutex);
    if (m_availability != 0) {
        return false;
    }
    switch (m_step) {
        // Step 0 has no sub-sequence to rewind, so the error counts as processed and the step
        // stays.
        case Step::ESMAuthStep_waiting_any_msg: break;
        case Step::ESMAuthStep_tls_root_ca_started:
        case Step::ESMAuthStep_expect_udpDataLinkAcknowledgments: m_step = Step::ESMAuthStep_tls_root_ca_started; break;
        case Step::ESMAuthStep_contract_chain_started:
        case Step::ESMAuthStep_expect_moSub2CaCertificates:
        case Step::ESMAuthStep_expect_contractCertificates: m_step = Step::ESMAuthStep_contract_chain_started; break;
    }
    return true;
}

Base::SMAProcessResult CStateMachineAuthenticationBase::SMAProcessEvent_UnknowOrUnauthorizedSender(
    ESMAuthenticationEventType event) const {
    return {false,
            std::string("SMAProcessEvent_UnknowOrUnauthorizedSender::event ") + EventName(event) +
                " - Event not able to be processed - unknow or unauthorized sender!",
            ESMAuthenticationProcessErrorType::ESMAuthErr_unauthorized_sender};
}

// Clears the availability flag as well, so a reset also makes an unavailable machine available
// again.
void CStateMachineAuthenticationBase::ResetAuthenticationStateMachine() {
    std::lock_guard<std::mutex> lock(m_state_mutex);
    m_logger.LogInfo() << "CStateMachineAuthenticationBase::ResetAuthenticationStateMachine() call";
    m_availability = 0;
    m_step = Step::ESMAuthStep_waiting_any_msg;
}

void CStateMachineAuthenticationBase::InitSmAuth() {
    ResetAuthenticationStateMachine();
}

Base::ESMAuthenticationStepStatus CStateMachineAuthenticationBase::GetSMAuthenticationStepStatus() const {
    std::lock_guard<std::mutex> lock(m_state_mutex);
    return m_step;
}

std::uint8_t CStateMachineAuthenticationBase::GetSMAuthenticationAvailability() const {
    std::lock_guard<std::mutex> lock(m_state_mutex);
    return m_availability;
}

// A value of 9 or more gives the fallback text instead of an access past the table.
const char* CStateMachineAuthenticationBase::EventName(ESMAuthenticationEventType event) {
    const auto index = static_cast<std::size_t>(event);
    return index < kEventNames.size() ? kEventNames[index] : kUnknown;
}

const char* CStateMachineAuthenticationBase::MessageName(ESMAuthenticationMessageType message) {
    const auto index = static_cast<std::size_t>(message);
    return index < kMessageNames.size() ? kMessageNames[index] : kUnknown;
}

// Takes the mutex through the getter, so it must not be called with the lock held.
bool CStateMachineAuthenticationBase::IsAvailable() const {
    return GetSMAuthenticationAvailability() == 0;
}

// Neither the current step nor the availability is compared here: the first is asked through
// Field_Executable, the second is checked by ProcessEvent before it dispatches.
Base::SMAProcessResult CStateMachineAuthenticationBase::HandleStepEvent(const char* field,
                                                                        ESMAuthenticationEventType event,
                                                                        std::initializer_list<Step_change> changes) {
    // Tested before `changes`, so a row for the sequence error in that list would have no effect.
    if (event == ESMAuthenticationEventType::ESMAuthEvent_sequence_error) {
        return SequenceErrorResult(field, event);
    }
    // The first matching row wins; a second row for the same event would not be reached.
    for (const auto& change : changes) {
        if (change.event == event) {
            {
                // The inner block ends the lock before the answer's strings are built.
                std::lock_guard<std::mutex> lock(m_state_mutex);
                m_step = change.step;
            }
            return AcceptedResult(field, event, change.suffix);
        }
    }
    return RefusedResult(field, event);
}

Base::SMAProcessResult CStateMachineAuthenticationBase::SequenceErrorResult(const char* field,
                                                                            ESMAuthenticationEventType event) {
    // When the machine is unavailable this is false while the error type remains none, so callers
    // have to read the bool to learn the outcome.
    const bool processed = SMAProcessEventSequenceError();
    return {processed, std::string("ProcessEvent_") + field + "::event " + EventName(event) + " - SMA Sequence Error",
            ESMAuthenticationProcessErrorType::ESMAuthErr_none};
}

Base::SMAProcessResult CStateMachineAuthenticationBase::AcceptedResult(const char* field,
                                                                       ESMAuthenticationEventType event,
                                                                       const char* suffix) {
    return {true, std::string("ProcessEvent_") + field + "::event " + EventName(event) + suffix,
            ESMAuthenticationProcessErrorType::ESMAuthErr_none};
}

// Shares its error type with the answer to an unknown sender; the description tells the two apart.
Base::SMAProcessResult CStateMachineAuthenticationBase::RefusedResult(const char* field,
                                                                      ESMAuthenticationEventType event) {
    return {false,
            std::string("ProcessEvent_") + field + "::event " + EventName(event) +
                " - Sender don't have permission to process this event",
            ESMAuthenticationProcessErrorType::ESMAuthErr_unauthorized_sender};
}

}  // namespace pnc::pnc_service::pnc_sm_auth
