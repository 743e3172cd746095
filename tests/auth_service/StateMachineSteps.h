/*
 * Short names for the state machine's types and two helpers that the tests share. EnterStep
 * reaches a step by sending real events through Send, so a machine gets there as it would in use.
 */
#pragma once

#include "auth_service/CStateMachineAuthentication.h"

namespace pnc::test {

using SMA = pnc::pnc_service::pnc_sm_auth::CStateMachineAuthentication;
using Message = SMA::ESMAuthenticationMessageType;
using Event = SMA::ESMAuthenticationEventType;
using Step = SMA::ESMAuthenticationStepStatus;

// Sends one event as the field of `sender` would.
inline bool Send(SMA& machine, Message sender, Event event) {
    // The record is dropped; a caller that needs the description or the error type must call
    // ProcessEvent itself.
    SMA::SMAProcessResult result;
    return machine.ProcessEvent(event, result, sender);
}

// Walks a machine in step 0 into `step` with the events of the sequence.
inline void EnterStep(SMA& machine, Step step) {
    // Later steps build on earlier ones by recursion: step 5 first enters 4, which first enters 3,
    // so three events are sent in order. Results are not checked, so callers that depend on the
    // step should verify it.
    switch (step) {
        // Sends nothing, so it does not bring a machine from another step back to 0.
        case Step::ESMAuthStep_waiting_any_msg: break;
        case Step::ESMAuthStep_tls_root_ca_started:
            Send(machine, Message::ESMAuthMsgType_tlsRootCaCertificates,
                 Event::ESMAuthEvent_start_ProvideTlsRootCaCertificates);
            break;
        case Step::ESMAuthStep_expect_udpDataLinkAcknowledgments:
            EnterStep(machine, Step::ESMAuthStep_tls_root_ca_started);
            Send(machine, Message::ESMAuthMsgType_tlsRootCaCertificates, Event::ESMAuthEvent_set_expect_next_message);
            break;
        case Step::ESMAuthStep_contract_chain_started:
            Send(machine, Message::ESMAuthMsgType_moSub1CaCertificates,
                 Event::ESMAuthEvent_start_ProvideContractCertificateChain);
            break;
        case Step::ESMAuthStep_expect_moSub2CaCertificates:
            EnterStep(machine, Step::ESMAuthStep_contract_chain_started);
            Send(machine, Message::ESMAuthMsgType_moSub1CaCertificates, Event::ESMAuthEvent_set_expect_next_message);
            break;
        case Step::ESMAuthStep_expect_contractCertificates:
            EnterStep(machine, Step::ESMAuthStep_expect_moSub2CaCertificates);
            Send(machine, Message::ESMAuthMsgType_moSub2CaCertificates, Event::ESMAuthEvent_set_expect_next_message);
            break;
    }
}

}  // namespace pnc::test
