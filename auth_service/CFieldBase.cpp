/*
 * Gives the fields a shared check on whether they may act and a link to the authentication state
 * machine. IsExecutable asks that machine whether a message may be served now, and
 * MakeEventFunction builds the closures that send it an event and log the outcome through Report.
 * Both test for a missing state machine on each call, so a field can be built without one.
 */
#include "auth_service/CFieldBase.h"

#include <string>
#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth {
namespace {

const std::string kReportRule(81, '.');

}  // namespace

// One static mutex for all field objects, so requests to different fields also wait for each
// other.
std::mutex CFieldBase::m_mutex_auth_step_processing;

CFieldBase::CFieldBase(std::shared_ptr<CStateMachineAuthentication> stateMachine,
                       std::shared_ptr<CCH_AbstractInterface> certificateHandler)
    : m_sm_authentication(std::move(stateMachine)),
      m_contracts_certificates_handler(std::move(certificateHandler)),
      m_logger(ara::log::CreateLogger("FBIT", "CFieldBase - field interface")) {}

void CFieldBase::SetClientConnector(std::shared_ptr<CPnCTrelAdapterClientIntf> client) {
    m_trel_adapter_client = std::move(client);
}

void CFieldBase::SetStateMachinePnc_Ref(std::shared_ptr<CStateMachinePnCIntf> stateMachine) {
    m_sm_pnc = std::move(stateMachine);
}

bool CFieldBase::IsExecutable(ESMAuthenticationMessageType message) const {
    if (!m_sm_authentication) {
        return false;
    }
    // Passed by reference to learn whether the sequence starts anew. If it does, the answer
    // becomes the result of the handler's reset, so a missing handler or a failed reset turns an
    // executable message into false.
    bool restarted = false;
    const bool executable = m_sm_authentication->Field_Executable(std::move(message), restarted);
    if (executable && restarted) {
        return m_contracts_certificates_handler && m_contracts_certificates_handler->ResetAuthenticationDataRef();
    }
    return executable;
}

const char* CFieldBase::OutcomeText(bool done) { return done ? "SUCCESSFULLY" : "FAILED"; }

std::array<std::uint8_t, 16> CFieldBase::MessageId(std::uint8_t kind) {
    // The braces zero all 16 bytes; a kind of 3 gives 3 followed by fifteen zeros.
    std::array<std::uint8_t, 16> id{};
    id[0] = kind;
    return id;
}

CFieldBase::EventFunction CFieldBase::MakeEventFunction(ESMAuthenticationEventType event,
                                                        ESMAuthenticationMessageType sender) const {
    // The closure holds a bare this, so it must not outlive the field.
    return [this, event, sender](SMAProcessResult& result) {
        if (!m_sm_authentication) {
            result = {false, "*** CFieldBase::ProcessEvent: SM ptr is NULL!",
                      CStateMachineAuthentication::ESMAuthenticationProcessErrorType::ESMAuthErr_sm_not_available};
            return false;
        }
        // Processing comes first because Report prints the record it fills.
        const bool processed = m_sm_authentication->ProcessEvent(event, result, sender);
        Report(event, sender, result);
        return processed;
    };
}

void CFieldBase::Report(ESMAuthenticationEventType event, ESMAuthenticationMessageType sender,
                        const SMAProcessResult& result) const {
    m_logger.LogInfo() << kReportRule;
    m_logger.LogInfo() << "*** Server - CFieldBase::Field_ProcessEvent() ***";
    m_logger.LogInfo() << "*** Server - Event type to processed = " << CStateMachineAuthentication::EventName(event);
    m_logger.LogInfo() << "*** Server - Sender of the event = " << CStateMachineAuthentication::MessageName(sender);
    m_logger.LogInfo() << "*** Server - Ev. process result description = " << std::get<1>(result);
    m_logger.LogInfo() << "*** Server - Ev. process result = " << std::get<0>(result);
    m_logger.LogInfo() << kReportRule;
}

}  // namespace pnc::pnc_service::pnc_auth
