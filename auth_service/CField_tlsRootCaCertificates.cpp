/*
 * Hands out root CA certificates one per Get, driven by the handler's send mark, which the Get of
 * tlsRootCaCertificateInformations sets on the first one. FieldGetterHandle picks one of three
 * replies from the mark and the sequence step, and the two fill methods write it into m_value as a
 * single record. Position 0 without a certificate serves as the reply that carries no data.
 */
#include "auth_service/CField_tlsRootCaCertificates.h"

#include <utility>
#include <vector>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth {
namespace {

using Message = CFieldBase::ESMAuthenticationMessageType;
using RootRecord = orvel::services::plugandchargeauth::datatypes::DT_tlsRootCaCertificates_struct;
using SlotIndex =
    orvel::services::plugandchargeauth::datatypes::DT_PlugAndChargeAuth_tlsRootCaCertificates_indexOfRootCaSlot;

constexpr Message kRootsMessage = Message::ESMAuthMsgType_tlsRootCaCertificates;

}  // namespace

CField_tlsRootCaCertificates::CField_tlsRootCaCertificates(SkeletonField& skeletonField,
                                                           std::shared_ptr<CStateMachineAuthentication> stateMachine,
                                                           std::shared_ptr<CCH_AbstractInterface> certificateHandler)
    : CFieldBase(std::move(stateMachine), std::move(certificateHandler)),
      FProcessEvent_sequence_error(
          MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_sequence_error, kRootsMessage)),
      FProcessEvent_start_ProvideTlsRootCaCertificates(
          MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_start_ProvideTlsRootCaCertificates, kRootsMessage)),
      FProcessEvent_set_expect_next_message(
          MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_set_expect_next_message, kRootsMessage)),
      m_skeleton_field(skeletonField),
      m_logger(ara::log::CreateLogger("FRCC", "PnC Auth Field - tlsRootCaCertificates")) {
    // No set handler is registered: the value changes only through Get and Update.
    m_skeleton_field.RegisterGetHandler([this] { return FieldGetterHandle(); });
    m_value.emplace_back();
}

void CField_tlsRootCaCertificates::Update() {
    Field_FillData_Transfered(DT_transfered::allTransfered);
    m_skeleton_field.Update(m_value);
}

nuva::com::Future<CField_tlsRootCaCertificates::FieldType> CField_tlsRootCaCertificates::FieldGetterHandle() {
    return HandleRequest<FieldType>(m_logger, "CField_tlsRootCaCertificates::FieldGetterHandle() call", [this] {
        const bool executable = IsExecutable(kRootsMessage);
        SMAProcessResult result;
        // The mark is tested before the step, so with nothing to send the reply is allTransfered
        // even out of step, and no event is raised.
        if (!m_contracts_certificates_handler || !m_contracts_certificates_handler->ExistCertificateMarkedToSend()) {
            Field_FillData_Transfered(DT_transfered::allTransfered);
        } else if (executable) {
            // The start event comes before the certificate is read, and the expect-next event once
            // the record is ready. The mark is not moved here, so progress depends on the
            // acknowledgment. With two roots, the first Get gives notAllTransfered, the Get after
            // its acknowledgment allTransfered with the second certificate, and one after that
            // allTransfered at position 0.
            FProcessEvent_start_ProvideTlsRootCaCertificates(result);
            const DT_transfered transfered = m_contracts_certificates_handler->CertificateMarkedToSend_IsLastOne()
                                                 ? DT_transfered::allTransfered
                                                 : DT_transfered::notAllTransfered;
            Field_FillData(transfered, false);
            FProcessEvent_set_expect_next_message(result);
        } else {
            FProcessEvent_sequence_error(result);
            // Uses notAllTransfered, so that a Get at the wrong step is not taken for the end of
            // the transfer.
            Field_FillData_Transfered(DT_transfered::notAllTransfered);
        }
        return m_value;
    });
}

void CField_tlsRootCaCertificates::Field_FillData(const DT_transfered& transfered, bool defaults) {
    if (defaults) {
        Field_FillData_Transfered(transfered);
        return;
    }
    RootRecord record;
    record.allTlsRootCaCertificatesTransfered = transfered;
    std::uint8_t position = 0;
    std::vector<std::uint8_t> certificate;
    // If the position cannot be read, neither the slot nor the certificate is assigned and the
    // record carries just the transfer flag.
    if (!m_contracts_certificates_handler ||
        !m_contracts_certificates_handler->GetMarkedCertificate_IdxPos_1_10(position)) {
        m_logger.LogError()
            << "CField_tlsRootCaCertificates::Field_FillData TlsCaCertificate_GetMarkedCertificateData FAILED!";
    } else {
        record.indexOfRootCaSlot = static_cast<SlotIndex>(position);
        // If only the bytes fail, the slot stays in the record without a certificate. The log text
        // equals the one above, so the record is what tells the two failures apart.
        if (m_contracts_certificates_handler->GetMarkedCertificate_ByteRawData(certificate)) {
            record.certificate = std::move(certificate);
        } else {
            m_logger.LogError()
                << "CField_tlsRootCaCertificates::Field_FillData TlsCaCertificate_GetMarkedCertificateData FAILED!";
        }
    }
    // Runs after both failures as well, so the previous certificate does not remain in m_value.
    m_value.assign(1, record);
}

void CField_tlsRootCaCertificates::Field_FillData_Transfered(DT_transfered transfered) {
    RootRecord record;
    // Position 0 is set explicitly, unlike in the failure record of Field_FillData, where the slot
    // is left unassigned.
    record.indexOfRootCaSlot = SlotIndex{0};
    record.allTlsRootCaCertificatesTransfered = transfered;
    m_value.assign(1, record);
}

}  // namespace pnc::pnc_service::pnc_auth
