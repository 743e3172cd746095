/*
 * Accepts a challenge to sign, answers the sender with its own request and lets a worker produce
 * the signature. FieldSetterHandle judges the request and hands that verdict on with a copy of the
 * challenge; PerformeSignChallengeProcess relies on it, signs, pushes through the adapter client
 * and raises the event that ends the sequence. A request judged invalid is queued as well, so that
 * a failure is pushed for it. m_value keeps the last request a worker took, not the signature.
 */
#include "auth_service/CField_signChallenges.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth {
namespace {

using Message = CFieldBase::ESMAuthenticationMessageType;

constexpr Message kSignChallengesMessage = Message::ESMAuthMsgType_signChallenges;

const char* ValidityText(bool valid) {
    return valid ? "VALID" : "NOT VALID";
}

}  // namespace

CField_signChallenges::CField_signChallenges(SkeletonField& skeletonField,
                                             std::shared_ptr<CStateMachineAuthentication> stateMachine,
                                             std::shared_ptr<CCH_AbstractInterface> certificateHandler)
    : CFieldBase(std::move(stateMachine), std::move(certificateHandler)),
      FProcessEvent_sequence_error(
          MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_sequence_error, kSignChallengesMessage)),
      FProcessEvent_stop_auth_process(
          MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_stop_authentication_process, kSignChallengesMessage)),
      m_skeleton_field(skeletonField),
      m_logger(ara::log::CreateLogger("FSIG", "PnC Auth Field - signChallenges")) {
    m_skeleton_field.RegisterGetHandler([this] { return FieldGetterHandle(); });
    m_skeleton_field.RegisterSetHandler([this](const FieldType& request) { return FieldSetterHandle(request); });
    m_value.emplace_back();
}

void CField_signChallenges::Update() {
    // Overwrites the stored request, so a Get after this no longer returns an earlier challenge.
    m_value.assign(1, {});
    m_skeleton_field.Update(m_value);
}

nuva::com::Future<CField_signChallenges::FieldType> CField_signChallenges::FieldGetterHandle() {
    return HandleRequest<FieldType>(m_logger, "CField_signChallenges::FieldGetterHandle() call",
                                    [this] { return m_value; });
}

nuva::com::Future<CField_signChallenges::FieldType> CField_signChallenges::FieldSetterHandle(const FieldType& request) {
    return HandleRequest<FieldType>(m_logger, "CField_signChallenges::FieldSetterHandle() call", [&] {
        // Only a placeholder when the request carries no type: `valid` then stays false and the
        // worker does not sign.
        auto signatureType = DT_signatureType::privateSignature;
        std::vector<std::uint8_t> data;
        bool valid = false;
        // m_sm_pnc is required here because the activity check below dereferences it. Without it a
        // privateSignature request is turned down too, although that type does not need the check.
        if (!m_trel_adapter_client || !m_sm_pnc || request.empty() || !request.front().signatureType ||
            !request.front().data) {
            m_logger.LogInfo() << "CField_signChallenges::FieldSetterHandle() - Signature type : " << 0u;
            m_logger.LogInfo() << "CField_signChallenges::FieldSetterHandle() input data to sign: NOT VALID DATA";
        } else {
            signatureType = *request.front().signatureType;
            const auto& challenge = *request.front().data;
            m_logger.LogInfo() << "CField_signChallenges::FieldSetterHandle() - Signature type : "
                               << static_cast<std::uint32_t>(signatureType);
            // Accepts 1 to 64 bytes: a challenge of 64 bytes passes, one of 65 is reported as not
            // valid.
            if (challenge.empty() || challenge.size() > m_max_data_length) {
                m_logger.LogInfo() << "CField_signChallenges::FieldSetterHandle() input data to sign: NOT VALID DATA";
            } else {
                m_logger.LogInfo() << "CField_signChallenges::FieldSetterHandle() input data to sign: VALID DATA";
                // The || stops at privateSignature, so the vehicle key can be used whatever the
                // Plug and Charge state is. For another type the state counts as it is at this
                // moment; the worker does not ask again.
                valid = signatureType == DT_signatureType::privateSignature || m_sm_pnc->PnCIsActive();
                if (!valid) {
                    m_logger.LogInfo() << "CField_signChallenges::FieldSetterHandle() - Public Sign.Type & PnC Not "
                                          "Active CONFLICT - Req: QUORIX-46002";
                }
            }
            // The worker of a refused request only pushes the failure: it keeps nothing of the request.
            if (valid) {
                data = challenge;
            }
        }
        // `mutable` lets the closure move its own vector on to the worker method; otherwise the
        // captured vector would be const and std::move would copy it. The closure has its data for
        // one run only.
        if (!m_workers.Submit([this, signatureType, data = std::move(data), valid]() mutable {
                PerformeSignChallengeProcess(signatureType, std::move(data), valid);
            })) {
            m_logger.LogInfo() << "CField_signChallenges::FieldSetterHandle exceptions";
            throw CFieldWorkers::Refused();
        }
        // Reached only when a worker took the request, so a refused one leaves the earlier value
        // in place.
        m_value = request;
        m_logger.LogInfo() << "CField_signChallenges::FieldSetterHandle() end function - return the future!";
        return request;
    });
}

void CField_signChallenges::PerformeSignChallengeProcess(DT_signatureType signatureType, std::vector<std::uint8_t> data,
                                                         bool valid) {
    SMAProcessResult result;
    bool signedData = false;
    // Signing needs the right step, a valid request and a handler. A valid request at the wrong
    // step raises the sequence error; an invalid one raises no event at any step. Whatever happens
    // here, the push below still follows.
    if (IsExecutable(kSignChallengesMessage)) {
        if (valid && m_contracts_certificates_handler) {
            const bool withContractKey = signatureType != DT_signatureType::privateSignature;
            // `data` goes in as the challenge, and what the handler leaves in it is pushed as the
            // signature.
            signedData = m_contracts_certificates_handler->SignChlg_SignTheCertificate(withContractKey, data);
        }
    } else if (valid) {
        FProcessEvent_sequence_error(result);
    }
    // After a failure `data` may still hold the challenge; clearing it keeps that from being
    // pushed in place of a signature.
    if (!signedData) {
        data.clear();
    }
    const bool sent = m_trel_adapter_client && m_trel_adapter_client->Field_signChallenges_Set(data, signedData);
    // Both conditions matter: a signature that was not delivered, or a delivered failure, does not
    // raise the stop event from here.
    if (signedData && sent) {
        FProcessEvent_stop_auth_process(result);
    }
    constexpr const char* kReport = "CField_signChallenges::FieldSetterHandle() SingChallenge process report -> ";
    m_logger.LogInfo() << kReport << "proxy client: " << (m_trel_adapter_client ? "VALID" : "NULL");
    m_logger.LogInfo() << kReport << "input_data: " << ValidityText(valid);
    m_logger.LogInfo() << kReport << "data signed: " << OutcomeText(signedData);
    // Tells whether the push succeeded, not whether a signature was made; a failure can be sent
    // successfully.
    m_logger.LogInfo() << kReport << "data sent: " << OutcomeText(sent);
}

void CField_signChallenges::StopFieldThreads() {
    // Queued closures hold `this`, so this has to finish before the object is destroyed.
    m_workers.Stop();
    m_logger.LogInfo() << "CField_signChallenges::StopFieldThreads SUCCESSFULLY";
}

}  // namespace pnc::pnc_service::pnc_auth
