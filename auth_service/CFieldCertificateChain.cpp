/*
 * Answers get requests for a certificate with one implementation whose differences come from
 * compile-time traits. FieldGetterHandle runs Answer under the provider lock. Answer settles
 * whether the step is allowed, whether there is something to hand out and whether the certificate
 * can be read, and only then reports progress in the chain to the state machine. Each path through
 * it fills m_value by way of Field_FillData, and the getter returns a copy.
 */
#include "auth_service/CFieldCertificateChain.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth {

template <typename Traits>
CFieldCertificateChain<Traits>::CFieldCertificateChain(SkeletonField& skeletonField,
                                                       std::shared_ptr<CStateMachineAuthentication> stateMachine,
                                                       std::shared_ptr<CCH_AbstractInterface> certificateHandler)
    : CFieldBase(std::move(stateMachine), std::move(certificateHandler)),
      FProcessEvent_sequence_error(
          MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_sequence_error, Traits::kMessage)),
      m_skeleton_field(skeletonField),
      m_logger(ara::log::CreateLogger(Traits::kLogContext, Traits::kLogDescription)) {
    // An event function not set here stays empty, and calling it would throw
    // std::bad_function_call. Answer therefore tests the same trait flags before it calls one.
    if (Traits::kStartsChain) {
        FProcessEvent_start_ProvideContractCertificateChain = MakeEventFunction(
            ESMAuthenticationEventType::ESMAuthEvent_start_ProvideContractCertificateChain, Traits::kMessage);
    }
    if (Traits::kExpectsNext) {
        FProcessEvent_set_expect_next_message =
            MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_set_expect_next_message, Traits::kMessage);
    }
    if (Traits::kEndsChain) {
        FProcessEvent_stop_ProvideContractCertificateChain =
            [this,
             stop = MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_stop_ProvideContractCertificateChain,
                                      Traits::kMessage)](SMAProcessResult& result) {
                // Evaluated in order: the contract is marked as sent only after the state machine
                // has processed the stop event and if a handler exists.
                return stop(result) && m_contracts_certificates_handler &&
                       m_contracts_certificates_handler->CCrt_MarkTheFirstAvailableContract_Sent();
            };
    }
    m_skeleton_field.RegisterGetHandler([this] { return FieldGetterHandle(); });
    m_value.emplace_back();
}

template <typename Traits>
void CFieldCertificateChain<Traits>::Update() {
    // Asks neither the handler nor the state machine, so subscribers get no certificate from here.
    Field_FillData(ErrorCode::notAvailable, nullptr);
    m_skeleton_field.Update(m_value);
}

template <typename Traits>
nuva::com::Future<typename CFieldCertificateChain<Traits>::FieldType>
CFieldCertificateChain<Traits>::FieldGetterHandle() {
    return HandleRequest<FieldType>(m_logger, Traits::kEntryLine, [this] {
        Answer();
        return m_value;
    });
}

template <typename Traits>
void CFieldCertificateChain<Traits>::Answer() {
    // Asked first because a restarted sequence makes IsExecutable reset the handler's data, and
    // the availability check below then sees the state after that reset.
    const bool executable = IsExecutable(Traits::kMessage);
    // Having nothing to hand out outranks a wrong step: the answer is notAvailable and no sequence
    // error is reported.
    if (!SomethingToHandOut()) {
        Field_FillData(ErrorCode::notAvailable, nullptr);
        return;
    }
    SMAProcessResult result;
    if (!executable) {
        FProcessEvent_sequence_error(result);
        Field_FillData(ErrorCode::sequenceError, nullptr);
        return;
    }
    // The certificate is read before any event: one that cannot be read leaves the step and the contract
    // marks as they are.
    std::vector<std::uint8_t> certificate;
    // Relies on SomethingToHandOut having ruled out a null handler.
    if (!((*m_contracts_certificates_handler).*Traits::kRead)(certificate)) {
        if (Traits::kUnreadableLine != nullptr) {
            m_logger.LogInfo() << Traits::kUnreadableLine;
        }
        Field_FillData(ErrorCode::notAvailable, nullptr);
        return;
    }
    if (Traits::kStartsChain) {
        FProcessEvent_start_ProvideContractCertificateChain(result);
    }
    Field_FillData(ErrorCode::ok, &certificate);
    if (Traits::kExpectsNext) {
        FProcessEvent_set_expect_next_message(result);
    }
    if (Traits::kEndsChain) {
        FProcessEvent_stop_ProvideContractCertificateChain(result);
    }
}

template <typename Traits>
bool CFieldCertificateChain<Traits>::SomethingToHandOut() const {
    if (!m_contracts_certificates_handler) {
        return false;
    }
    if (Traits::kNeedsPnCActive && (!m_sm_pnc || !m_sm_pnc->PnCIsActive())) {
        return false;
    }
    return ((*m_contracts_certificates_handler).*Traits::kAvailable)();
}

template <typename Traits>
void CFieldCertificateChain<Traits>::Field_FillData(const ErrorCode& code,
                                                    const std::vector<std::uint8_t>* certificate) {
    Element element;
    element.id = MessageId(Traits::kIdByte);
    if (certificate != nullptr) {
        element.certificate = *certificate;
    }
    element.errorCode = code;
    // Replaces the previous element, so the value holds exactly one however often it is filled.
    m_value.assign(1, element);
}

// The member bodies are defined in this source file, not in the header, so each traits type in use
// must be instantiated here or its users will not link.
template class CFieldCertificateChain<certificate_chain::MoSub1CaCertificates>;
template class CFieldCertificateChain<certificate_chain::MoSub2CaCertificates>;
template class CFieldCertificateChain<certificate_chain::ContractCertificates>;
template class CFieldCertificateChain<certificate_chain::VehicleCertificates>;

}  // namespace pnc::pnc_service::pnc_auth
