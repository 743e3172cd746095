/*
 * Connects two push operations to field objects that are made from the constructor's table of
 * factories. The search calls back once the adapter is found, and the callback passes the proxy on
 * to the fields. A push looks up its field by type, casts it to the concrete class and calls its
 * setter, so it returns false as long as the field or its proxy is absent.
 */
#include "clients/CPnCTrelAdapterClient.h"

#include <string>

#include "clients/CField_provideEvseids_k.h"
#include "clients/CField_reportUnknownRootCertificates_k.h"
#include "clients/CField_signChallenges_k.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_trel_adapter {
namespace {

using pnc::pnc_utilities::COMMON_ROUTINE_ACTION_TYPE;
using pnc::pnc_utilities::PNC_AUTH_FIELD_TYPE;
using pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME;

const char* const kClientName = "CPnCTrelAdapterClient";
const std::string kFeedbackLine =
    "CPnCTrelAdapterClient::Field_UnknownRootCertificate_Set - sending back the feedback to the adapter... ok=";
const std::string kSentLine = "CPnCTrelAdapterClient::Field_UnknownRootCertificate_Set - the feedback was sent to the adapter: ";

}  // namespace

// The class that a factory makes has to match the cast in the push method for the same field type:
// with another class the cast yields null and the push fails. The base is constructed before
// m_search, so m_logger is ready when the search takes it.
CPnCTrelAdapterClient::CPnCTrelAdapterClient()
    : CServiceClientLifecycle(
          kClientName, std::string(kClientName) + "::StopService - Stop and Unsubscribe from server...",
          ara::log::CreateLogger("CLNT", "Pnc Trel Adapter"),
          {{PNC_AUTH_FIELD_TYPE::E_PNC_AFT_signChallenges, [] { return std::make_shared<CField_signChallenges_k>(); }},
           {PNC_AUTH_FIELD_TYPE::E_PNC_AFT_reportUnknownRootCertificates,
            [] { return std::make_shared<CField_reportUnknownRootCertificates_k>(); }},
           {PNC_AUTH_FIELD_TYPE::E_PNC_AFT_provideEvseids, [] { return std::make_shared<CField_provideEvseids_k>(); }}}),
      m_search(kClientName, kClientName, m_logger) {}

void CPnCTrelAdapterClient::HandleAndSubscribe() { m_search.Start([this] { HandleAndSubscribeFields(); }); }

void CPnCTrelAdapterClient::HandleAndSubscribeFields() {
    // Read once, so that the fields all get the same proxy even if the search's own one changes
    // meanwhile.
    const auto proxy = m_search.Proxy();
    SubscribeFields([&proxy](CFieldBase_k& field) { field.SetProxyObserver(proxy); });
}

bool CPnCTrelAdapterClient::StartSearch() {
    HandleAndSubscribe();
    return true;
}

void CPnCTrelAdapterClient::EndSearch() {
    // Never subscribed; ending it is harmless and leaves nothing behind.
    if (const auto proxy = m_search.Proxy()) {
        proxy->provideEvseids.Unsubscribe();
    }
    if (m_search.IsStarted()) {
        m_search.Stop();
    }
}

bool CPnCTrelAdapterClient::Field_signChallenges_Set(std::vector<unsigned char> const& signature, bool ok) {
    // The shared pointer keeps the field object alive during the push, even when a Stop on another
    // thread drops the client's own reference.
    const auto field = std::dynamic_pointer_cast<CField_signChallenges_k>(Field(PNC_AUTH_FIELD_TYPE::E_PNC_AFT_signChallenges));
    if (field) {
        // An exception from the setter ends here and counts as a failed push, so the caller has
        // just the result to check.
        try {
            if (field->Handle_Setter(signature, ok)) {
                m_logger.LogInfo() << kClientName << "::Field_signChallenges_Set SUCCESSFULLY";
                return true;
            }
        } catch (...) {
            m_logger.LogError() << kClientName << "::Field_signChallenges_Set::Handle_Setter EXCEPTION!";
        }
    }
    m_logger.LogInfo() << kClientName << "::Field_signChallenges_Set FAILED";
    return false;
}

bool CPnCTrelAdapterClient::Field_UnknownRootCertificate_Set(
    std::vector<unsigned char> const& evseId, std::vector<unsigned char> const& certificate, bool isV2gRoot, bool ok,
    const std::function<void(UNKNOWN_ROOT_REPORT_OUTCOME)>& forwarded) {
    const auto field = std::dynamic_pointer_cast<CField_reportUnknownRootCertificates_k>(
        Field(PNC_AUTH_FIELD_TYPE::E_PNC_AFT_reportUnknownRootCertificates));
    // Checked before anything is forwarded: without a field object the routine does not get the
    // certificate and `forwarded` is not called, even when `ok` is true.
    if (!field) {
        m_logger.LogInfo() << kFeedbackLine << "false";
        m_logger.LogInfo() << kSentLine << "No";
        return false;
    }
    // The zorn side's reporting gets the certificate first; its result does not change what the adapter hears,
    // which is whether the provider processed the report.
    if (ok) {
        m_logger.LogInfo() << kClientName
                           << "::Field_UnknownRootCertificate_Set: Forwarding the UnknownRootCertificate info to ZornMng...";
        // Built from iterator ranges, the strings keep the full length of the bytes; a zero byte
        // inside the certificate does not cut it short.
        const auto outcome = ExecuteCallbackRoutine<UNKNOWN_ROOT_REPORT_OUTCOME>(
            COMMON_ROUTINE_ACTION_TYPE::E_CRAT_UnknownRootCertificateReport, std::string(evseId.begin(), evseId.end()),
            std::string(certificate.begin(), certificate.end()), isV2gRoot);
        m_logger.LogInfo() << kClientName << "::Field_UnknownRootCertificate_Set: Forward the UnknownRootCertificate info to ZornMng - "
                           << (outcome == UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Stored ? "SUCCESSFULLY" : "FAILED");
        if (forwarded) {
            forwarded(outcome);
        }
    }
    // The logged value tells that the field object exists. The value of `ok` travels in the record
    // that the setter builds.
    m_logger.LogInfo() << kFeedbackLine << "true";
    const bool sent = field->Handle_Setter(ok);
    m_logger.LogInfo() << kSentLine << (sent ? "Yes" : "No");
    return sent;
}

}  // namespace pnc::pnc_service::pnc_trel_adapter
