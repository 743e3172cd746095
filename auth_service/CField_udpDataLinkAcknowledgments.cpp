/*
 * Answers get and set requests on the field and turns a matching acknowledgment into an event for
 * the authentication state machine. The setter first compares the request with the certificate
 * marked for sending, then asks whether the message fits the current step, and the two answers
 * pick the event. The outcome travels through the state machine and the send mark, not through the
 * returned value.
 */
#include "auth_service/CField_udpDataLinkAcknowledgments.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth {
namespace {

using Message = CFieldBase::ESMAuthenticationMessageType;

constexpr Message kAcknowledgmentsMessage = Message::ESMAuthMsgType_udpDataLinkAcknowledgments;

}  // namespace

CField_udpDataLinkAcknowledgments::CField_udpDataLinkAcknowledgments(
    SkeletonField& skeletonField, std::shared_ptr<CStateMachineAuthentication> stateMachine,
    std::shared_ptr<CCH_AbstractInterface> certificateHandler)
    : CFieldBase(std::move(stateMachine), std::move(certificateHandler)),
      FProcessEvent_sequence_error(
          MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_sequence_error, kAcknowledgmentsMessage)),
      FProcessEvent_stop_ProvideTlsRootCaCertificates(
          [this, stop = MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_stop_ProvideTlsRootCaCertificates,
                                          kAcknowledgmentsMessage)](SMAProcessResult& result) {
              // The order of the operands matters: the mark moves on only after the stop event
              // returned true. After a refused stop the same certificate stays marked and can
              // still be acknowledged.
              return stop(result) && m_contracts_certificates_handler &&
                     m_contracts_certificates_handler->MarkNextCertificateToSend();
          }),
      m_skeleton_field(skeletonField),
      m_logger(ara::log::CreateLogger("FUDP", "PnC Auth Field - udpDataLinkAcknowledgments")) {
    // Both handlers capture this, so the field must outlive every call the skeleton can still make
    // to them.
    m_skeleton_field.RegisterGetHandler([this] { return FieldGetterHandle(); });
    m_skeleton_field.RegisterSetHandler([this](const FieldType& request) { return FieldSetterHandle(request); });
    // The getter returns m_value without filling it, so the one element has to exist before the
    // first request.
    m_value.emplace_back();
}

void CField_udpDataLinkAcknowledgments::Update() {
    Field_FillData();
    m_skeleton_field.Update(m_value);
}

nuva::com::Future<CField_udpDataLinkAcknowledgments::FieldType> CField_udpDataLinkAcknowledgments::FieldGetterHandle() {
    return HandleRequest<FieldType>(m_logger, "CField_udpDataLinkAcknowledgments::FieldGetterHandle() call",
                                    [this] { return m_value; });
}

nuva::com::Future<CField_udpDataLinkAcknowledgments::FieldType> CField_udpDataLinkAcknowledgments::FieldSetterHandle(
    const FieldType& request) {
    return HandleRequest<FieldType>(m_logger, nullptr, [&] {
        const bool accepted = NamesTheMarkedCertificate(request);
        const bool executable = IsExecutable(kAcknowledgmentsMessage);
        SMAProcessResult result;
        if (accepted && executable) {
            Field_FillData();
            FProcessEvent_stop_ProvideTlsRootCaCertificates(result);
        } else {
            // A request that does not name the marked certificate raises no event at all; a
            // sequence error is kept for a correct acknowledgment at the wrong step.
            if (accepted) {
                FProcessEvent_sequence_error(result);
            }
            Field_FillData();
        }
        return m_value;
    });
}

bool CField_udpDataLinkAcknowledgments::NamesTheMarkedCertificate(const FieldType& request) const {
    if (request.empty() || !m_contracts_certificates_handler) {
        return false;
    }
    const auto& acknowledgment = request.front().acknowledgment;
    // The size must exceed the index read below: at position 0 an empty list is refused (0 <= 0)
    // and a single byte is enough.
    if (!acknowledgment || acknowledgment->size() <= m_acknowledged_slot_position) {
        return false;
    }
    std::uint8_t position = 0;
    // Position is compared only when the handler reported a marked certificate, so its initial 0
    // never counts as a match.
    return m_contracts_certificates_handler->GetMarkedCertificate_IdxPos_1_10(position) &&
           (*acknowledgment)[m_acknowledged_slot_position] == position;
}

void CField_udpDataLinkAcknowledgments::Field_FillData() {
    m_value.assign(1, {});
}

}  // namespace pnc::pnc_service::pnc_auth
