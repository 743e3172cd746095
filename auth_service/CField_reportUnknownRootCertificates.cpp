#include "auth_service/CField_reportUnknownRootCertificates.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth {
namespace {

using Message = CFieldBase::ESMAuthenticationMessageType;

constexpr Message kMessage = Message::ESMAuthMsgType_reportUnknownRootCertificates;
// The largest root CA certificate that is classified.
constexpr std::size_t kMaxCertificateSize = 800;

const char* OutcomeText(bool done) {
    return done ? "SUCCESSFULLY" : "FAILED";
}

}  // namespace

CField_reportUnknownRootCertificates::CField_reportUnknownRootCertificates(
    SkeletonField& skeletonField, std::shared_ptr<CStateMachineAuthentication> stateMachine,
    std::shared_ptr<CCH_AbstractInterface> certificateHandler)
    : CFieldBase(std::move(stateMachine), std::move(certificateHandler)),
      FProcessEvent_sequence_error(
          MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_sequence_error, kMessage)),
      m_skeleton_field(skeletonField),
      m_logger(ara::log::CreateLogger("FURC", "PnC Auth Field - reportUnknownRootCertificates")) {
    m_skeleton_field.RegisterGetHandler([this] { return FieldGetterHandle(); });
    m_skeleton_field.RegisterSetHandler([this](const FieldType& request) { return FieldSetterHandle(request); });
    m_value.emplace_back();
}

void CField_reportUnknownRootCertificates::Update() {
    m_value.assign(1, {});
    m_skeleton_field.Update(m_value);
}

nuva::com::Future<CField_reportUnknownRootCertificates::FieldType>
CField_reportUnknownRootCertificates::FieldGetterHandle() {
    return HandleRequest<FieldType>(m_logger, "CField_reportUnknownRootCertificates::FieldGetterHandle() call",
                                    [this] { return m_value; });
}

nuva::com::Future<CField_reportUnknownRootCertificates::FieldType>
CField_reportUnknownRootCertificates::FieldSetterHandle(const FieldType& request) {
    return HandleRequest<FieldType>(m_logger, "CField_reportUnknownRootCertificates::FieldSetterHandle() call", [&] {
        std::vector<std::uint8_t> evseId;
        std::vector<std::uint8_t> certificate;
        bool valid = false;
        if (m_trel_adapter_client && !request.empty() && request.front().evseId && request.front().certificate) {
            const auto& reported = *request.front().certificate;
            valid = !request.front().evseId->empty() && !reported.empty() && reported.size() <= kMaxCertificateSize;
            // The worker of a refused report only answers the adapter: it keeps nothing of the request.
            if (valid) {
                evseId = *request.front().evseId;
                certificate = reported;
            }
        }
        if (!m_workers.Submit([this, evseId = std::move(evseId), certificate = std::move(certificate), valid] {
                ProcessUnknownRootCertificateReceived(evseId, certificate, valid);
            })) {
            m_logger.LogInfo() << "CField_reportUnknownRootCertificates::FieldSetterHandle exceptions";
            throw CFieldWorkers::Refused();
        }
        m_value = request;
        m_logger.LogInfo()
            << "CField_reportUnknownRootCertificates::FieldSetterHandle() end function - return the future!";
        return request;
    });
}

void CField_reportUnknownRootCertificates::ProcessUnknownRootCertificateReceived(
    const std::vector<std::uint8_t>& evseId, const std::vector<std::uint8_t>& certificate, bool valid) {
    bool isV2G = true;
    bool ok = false;
    if (valid) {
        if (IsExecutable(kMessage)) {
            ok = m_contracts_certificates_handler &&
                 m_contracts_certificates_handler->RetrieveCertificateEnvironmentType(certificate, isV2G);
        } else {
            SMAProcessResult result;
            FProcessEvent_sequence_error(result);
        }
    }
    const bool sent = m_trel_adapter_client &&
                      m_trel_adapter_client->Field_UnknownRootCertificate_Set(evseId, certificate, isV2G, ok);
    constexpr const char* kReport = "CField_reportUnknownRootCertificates::ProcessUnknownRootCertificateReceived -> ";
    m_logger.LogInfo() << kReport << "proxy client: " << (m_trel_adapter_client ? "VALID" : "NULL");
    m_logger.LogInfo() << kReport << "input_data: " << (valid ? "VALID" : "NOT VALID");
    m_logger.LogInfo() << kReport << "retrieve env: " << OutcomeText(ok);
    m_logger.LogInfo() << kReport << "envType: " << (isV2G ? "V2G" : "PE");
    m_logger.LogInfo() << kReport << "data sent: " << OutcomeText(sent);
}

void CField_reportUnknownRootCertificates::StopFieldThreads() {
    m_workers.Stop();
    m_logger.LogInfo() << "CField_reportUnknownRootCertificates::StopFieldThreads SUCCESSFULLY";
}

}  // namespace pnc::pnc_service::pnc_auth
