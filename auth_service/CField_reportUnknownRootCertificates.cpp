/*
 * Takes reports of root CA certificates, checks their form in the set handler and leaves
 * classification and forwarding to a worker. FieldSetterHandle copies what the worker needs and
 * queues it; ProcessUnknownRootCertificateReceived then settles the sender's promise and pushes
 * the outcome through the adapter client. Malformed reports take the same path with empty data, so
 * the adapter hears of them too. A Get returns m_value, which holds the last request a worker took
 * until Update resets it.
 */
#include "auth_service/CField_reportUnknownRootCertificates.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth {
namespace {

using Message = CFieldBase::ESMAuthenticationMessageType;

constexpr Message kReportMessage = Message::ESMAuthMsgType_reportUnknownRootCertificates;
// The largest root CA certificate that is classified.
constexpr std::size_t kMaxCertificateSize = 800;

// The answer to a report whose record could not be stored: the sender reports it again.
class NotStored : public std::runtime_error {
public:
    NotStored() : std::runtime_error("the report could not be stored, report it again") {}
};

}  // namespace

CField_reportUnknownRootCertificates::CField_reportUnknownRootCertificates(
    SkeletonField& skeletonField, std::shared_ptr<CStateMachineAuthentication> stateMachine,
    std::shared_ptr<CCH_AbstractInterface> certificateHandler)
    : CFieldBase(std::move(stateMachine), std::move(certificateHandler)),
      FProcessEvent_sequence_error(
          MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_sequence_error, kReportMessage)),
      m_skeleton_field(skeletonField),
      m_logger(ara::log::CreateLogger("FURC", "PnC Auth Field - reportUnknownRootCertificates")) {
    // Both handlers capture `this`, so the object must stay at its address for as long as the
    // skeleton field can call them.
    m_skeleton_field.RegisterGetHandler([this] { return FieldGetterHandle(); });
    m_skeleton_field.RegisterSetHandler([this](const FieldType& request) { return FieldSetterHandle(request); });
    // Gives a Get that arrives before the first set or Update one blank element instead of an
    // empty list.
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
    using Answer = std::shared_ptr<nuva::com::Promise<FieldType>>;
    const char* const entry = "CField_reportUnknownRootCertificates::FieldSetterHandle() call";
    return HandleDeferredRequest<FieldType>(m_logger, entry, [&](const Answer& answer) {
        std::vector<std::uint8_t> evseId;
        std::vector<std::uint8_t> certificate;
        bool valid = false;
        if (m_trel_adapter_client && !request.empty() && request.front().evseId && request.front().certificate) {
            const auto& reported = *request.front().certificate;
            // Lets 1 to 800 bytes through: a certificate of 800 bytes is valid, one of 801 is not,
            // and an empty EVSE id spoils the report as well. The condition above runs first
            // because front() needs a non-empty request and both members must be present before
            // they are read.
            valid = !request.front().evseId->empty() && !reported.empty() && reported.size() <= kMaxCertificateSize;
            // The worker of a refused report only answers the adapter: it keeps nothing of the request.
            if (valid) {
                evseId = *request.front().evseId;
                certificate = reported;
            }
        }
        // A valid report is answered once the zorn side has stored it (or needs not), so that an answer
        // E_OK stands for a report that a restart keeps; any other at once.
        ReportAnswer reply;
        if (valid) {
            // Holds the promise and the request by value, because the worker can call it after the
            // handler has returned and the caller's `request` is gone.
            reply = [answer, request](bool kept) {
                if (kept) {
                    answer->set_value(request);
                } else {
                    // The worker runs outside the sender's call, so the error has to travel
                    // through the promise instead of being thrown.
                    answer->set_exception(std::make_exception_ptr(NotStored()));
                }
            };
        }
        // For a malformed report both vectors and `reply` are still empty here, and `valid` is
        // what tells the worker so.
        if (!m_workers.Submit([this, evseId = std::move(evseId), certificate = std::move(certificate), valid, reply] {
                ProcessUnknownRootCertificateReceived(evseId, certificate, valid, reply);
            })) {
            m_logger.LogInfo() << "CField_reportUnknownRootCertificates::FieldSetterHandle exceptions";
            // Leaves before the promise or m_value is touched, so a refused set keeps the previous
            // value readable.
            throw CFieldWorkers::Refused();
        }
        // Comes after Submit on purpose: answering earlier could settle the promise and then throw
        // Refused for the same request.
        if (!valid) {
            answer->set_value(request);
        }
        m_value = request;
        m_logger.LogInfo()
            << "CField_reportUnknownRootCertificates::FieldSetterHandle() end function - return the future!";
    });
}

void CField_reportUnknownRootCertificates::ProcessUnknownRootCertificateReceived(
    const std::vector<std::uint8_t>& evseId, const std::vector<std::uint8_t>& certificate, bool valid,
    const ReportAnswer& reply) {
    bool answered = false;
    // The first call decides and later ones do nothing. After a failed classification answer(true)
    // comes first, so neither the callback nor the closing answer(false) changes the result.
    // `reply` is tested because calling an empty std::function throws std::bad_function_call.
    const auto answer = [&](bool kept) {
        if (!answered && reply) {
            reply(kept);
        }
        answered = true;
    };
    bool isV2G = true;
    bool ok = false;
    if (valid) {
        // The step is checked when the worker runs, not when the set arrived. An out-of-step
        // report raises the sequence error and leaves `ok` false; a malformed one raises no event.
        if (IsExecutable(kReportMessage)) {
            ok = m_contracts_certificates_handler &&
                 m_contracts_certificates_handler->RetrieveCertificateEnvironmentType(certificate, isV2G);
        } else {
            SMAProcessResult result;
            FProcessEvent_sequence_error(result);
        }
    }
    if (!ok) {
        // Nothing to keep: the adapter hears that the report was not processed.
        answer(true);
    }
    // The push is made with `ok` false too, and isV2G is a classification only when `ok` is true.
    // The callback borrows locals of this function, so it has to run before the call returns. An
    // outcome other than E_URRO_NotStored counts as kept.
    const bool sent = m_trel_adapter_client &&
                      m_trel_adapter_client->Field_UnknownRootCertificate_Set(
                          evseId, certificate, isV2G, ok, [&](pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME outcome) {
                              answer(outcome != pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored);
                          });
    // The zorn side never got it.
    answer(false);
    constexpr const char* kReport = "CField_reportUnknownRootCertificates::ProcessUnknownRootCertificateReceived -> ";
    m_logger.LogInfo() << kReport << "proxy client: " << (m_trel_adapter_client ? "VALID" : "NULL");
    m_logger.LogInfo() << kReport << "input_data: " << (valid ? "VALID" : "NOT VALID");
    m_logger.LogInfo() << kReport << "retrieve env: " << OutcomeText(ok);
    // Without a classification this shows the initial value, so a malformed report is logged as
    // V2G; read it together with the line before.
    m_logger.LogInfo() << kReport << "envType: " << (isV2G ? "V2G" : "PE");
    m_logger.LogInfo() << kReport << "data sent: " << OutcomeText(sent);
}

void CField_reportUnknownRootCertificates::StopFieldThreads() {
    // Workers reach the logger, the handler and the adapter client through `this`, so they must be
    // joined before the object is destroyed.
    m_workers.Stop();
    m_logger.LogInfo() << "CField_reportUnknownRootCertificates::StopFieldThreads SUCCESSFULLY";
}

}  // namespace pnc::pnc_service::pnc_auth
