#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The shared state of the authentication message sequence (the step and the
// availability flag), its vocabulary and the pieces every handler is made of.
//
// One mutex guards the flag and the step. It is innermost: nothing but the
// logger runs under it, so the timer subject may deliver a reset from any
// thread at any time, including while a handler starts or stops the timer.
class CStateMachineAuthenticationBase {
public:
    enum class ESMAuthenticationMessageType : std::uint8_t {
        ESMAuthMsgType_undefined = 0,
        ESMAuthMsgType_availabilities = 1,
        ESMAuthMsgType_tlsRootCaCertificateInformations = 2,
        ESMAuthMsgType_tlsRootCaCertificates = 3,
        ESMAuthMsgType_udpDataLinkAcknowledgments = 4,
        ESMAuthMsgType_moSub1CaCertificates = 5,
        ESMAuthMsgType_moSub2CaCertificates = 6,
        ESMAuthMsgType_contractCertificates = 7,
        ESMAuthMsgType_reportUnknownRootCertificates = 8,
        ESMAuthMsgType_vehicleCertificates = 9,
        ESMAuthMsgType_signChallenges = 10,
    };

    enum class ESMAuthenticationEventType : std::uint8_t {
        ESMAuthEvent_sequence_error = 0,
        ESMAuthEvent_set_expect_next_message = 1,
        ESMAuthEvent_start_ProvideTlsRootCaCertificates = 2,
        ESMAuthEvent_stop_ProvideTlsRootCaCertificates = 3,
        ESMAuthEvent_start_ProvideContractCertificateChain = 4,
        ESMAuthEvent_stop_ProvideContractCertificateChain = 5,
        ESMAuthEvent_start_authentication_process = 6,
        ESMAuthEvent_stop_authentication_process = 7,
        ESMAuthEvent_set_expect_any_msg = 8,
    };

    enum class ESMAuthenticationProcessErrorType : std::uint8_t {
        ESMAuthErr_none = 0,
        ESMAuthErr_sm_not_available = 1,
        ESMAuthErr_unauthorized_sender = 3,
    };

    enum class ESMAuthenticationStepStatus : std::uint8_t {
        ESMAuthStep_waiting_any_msg = 0,
        ESMAuthStep_tls_root_ca_started = 1,
        ESMAuthStep_expect_udpDataLinkAcknowledgments = 2,
        ESMAuthStep_contract_chain_started = 3,
        ESMAuthStep_expect_moSub2CaCertificates = 4,
        ESMAuthStep_expect_contractCertificates = 5,
    };

    // Processed or not, the description, the error type.
    using SMAProcessResult = std::tuple<bool, std::string, ESMAuthenticationProcessErrorType>;

    CStateMachineAuthenticationBase();
    virtual ~CStateMachineAuthenticationBase() = default;
    CStateMachineAuthenticationBase(const CStateMachineAuthenticationBase&) = delete;
    CStateMachineAuthenticationBase& operator=(const CStateMachineAuthenticationBase&) = delete;

    // May the field of `message` act in the current step? Message 2 may always act; from a step other
    // than 0 it first returns the sequence to step 0 and sets `restart` (never clears it).
    bool Field_Executable(ESMAuthenticationMessageType&& message, bool& restart) const;

    // Returns a failed exchange to the start of its sub-sequence (steps 1, 2 to 1; 3, 4, 5 to 3).
    // False, and nothing changes, when the state machine is not available.
    bool SMAProcessEventSequenceError();

    // The answer to a sender that has no handler.
    SMAProcessResult SMAProcessEvent_UnknowOrUnauthorizedSender(ESMAuthenticationEventType event) const;

    void ResetAuthenticationStateMachine();
    void InitSmAuth();

    // Copies: the guarded bytes are never handed out.
    ESMAuthenticationStepStatus GetSMAuthenticationStepStatus() const;
    std::uint8_t GetSMAuthenticationAvailability() const;

    // Logged names: "ESMAuthenticationEventType::ESMAuthEvent_..." and
    // "ESMAuthenticationMessageType::ESMAuthMsgType_..."; "unknown" beyond the enumeration.
    static const char* EventName(ESMAuthenticationEventType event);
    static const char* MessageName(ESMAuthenticationMessageType message);

protected:
    // An event that a handler accepts by moving the step.
    struct Step_change {
        ESMAuthenticationEventType event;
        ESMAuthenticationStepStatus step;
        const char* suffix;
    };

    bool IsAvailable() const;

    // The answer of the handler of `field` to `event`: the sequence error, one of `changes`, or a refusal.
    SMAProcessResult HandleStepEvent(const char* field, ESMAuthenticationEventType event,
                                     std::initializer_list<Step_change> changes);
    // The pieces of a handler's answer, described as "ProcessEvent_<field>::event <event name><suffix>".
    SMAProcessResult SequenceErrorResult(const char* field, ESMAuthenticationEventType event);
    static SMAProcessResult AcceptedResult(const char* field, ESMAuthenticationEventType event, const char* suffix);
    static SMAProcessResult RefusedResult(const char* field, ESMAuthenticationEventType event);

private:
    mutable std::mutex m_state_mutex;
    std::uint8_t m_availability{0};
    mutable ESMAuthenticationStepStatus m_step{ESMAuthenticationStepStatus::ESMAuthStep_waiting_any_msg};
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_sm_auth
