/*
 * Fills one status element at start and later writes the OEM root's subject key identifier into it
 * when trusted time arrives. Init builds the element, links it to the switch elements and hands it
 * to the server through the wrapper. The certificate handler has to be set before Init, or the
 * identifier reads as empty and is left out.
 */
#include "zorn_manager/StatusHandler.h"

#include "platform/log/Logging.h"
#include "zorn_manager/AuthenticTime.h"

namespace pnc::pnc_zorn::resource_handlers {

using pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType;

StatusHandler::StatusHandler(std::shared_ptr<StatusHandlerWrapperIntf> wrapper)
    : m_logger(ara::log::CreateLogger("SHND", "Plug and charge Status handler")), m_wrapper(std::move(wrapper)) {}

StatusHandler::~StatusHandler() { m_logger.LogInfo() << "~StatusHandler()"; }

void StatusHandler::SetCCHManagerHandler(
    std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) {
    m_cch_mng = std::move(cch);
}

void StatusHandler::Init() {
    const auto status =
        ZornServer::PncStatusObject::Make("PncStatusObject", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    // The chain stops at the first setter that fails, so the fields after it stay unset.
    const bool filled = status && status->SetSoftwareVersionMinor(14) && status->SetSoftwareVersionMajor(1) &&
                        status->SetNumberSupportedContractChains(1) && status->SetNumberSupportedV2gRoots(5) &&
                        status->SetNumberSupportedPeRootCertificates(5) && status->SetHardwareType("trustzone");
    // Has to precede the next line, which reads the flag set here.
    VerifyAuthenticTimeValidity();
    bool result = filled && IfAuthenticTimeValidityIsTrue(true, status);

    std::shared_ptr<ZornServer::SwitchControlObject> activation;
    // If several controls have this type, the last one wins; with none, activation stays null.
    for (const auto& control : m_wrapper->GetSwitchControlsValues()) {
        if (control->GetType() == "activationState") {
            activation = control;
        }
    }
    if (result) {
        result = status->SetActivationState(activation);
    }
    const auto indications = m_wrapper->GetSwitchIndications();
    // Having no indication does not count as a failure: the reference is left out and result keeps
    // its value.
    if (indications.empty()) {
        m_logger.LogInfo() << "[StatusHandler] StatusObj reference not set: AvailabilityState = nullptr";
    } else if (result) {
        result = status->SetAvailabilityState(indications.front());
    }
    // Runs whatever result is; result only decides whether the failure is logged.
    m_wrapper->AddStatusObject(status);
    LogThatInitFailed(result);
}

void StatusHandler::VerifyAuthenticTimeValidity() { m_authentic_time_valid = AuthenticTimeAvailable(); }

std::string StatusHandler::GetOemRootCertificateSubjectKeyIdentifier() {
    std::string identifier;
    if (m_cch_mng && m_cch_mng->GetOEMRootCACrt_SubjectKeyIdentifier(identifier) && !identifier.empty()) {
        return identifier;
    }
    m_logger.LogInfo() << "StatusHandler::GetOemRootCertificateSubjectKeyIdentifier() Failed";
    return identifier;
}

bool StatusHandler::IfAuthenticTimeValidityIsTrue(bool result,
                                                  const std::shared_ptr<ZornServer::PncStatusObject>& status) {
    // Missing trusted time is no error, so the outcome so far passes through unchanged, as it does
    // below for an empty identifier.
    if (!m_authentic_time_valid) {
        return result;
    }
    const std::string identifier = GetOemRootCertificateSubjectKeyIdentifier();
    if (!identifier.empty() && result) {
        return status && status->SetOemRootCertificateSubjectKeyIdentifier(identifier);
    }
    return result;
}

void StatusHandler::UpdateSubjectKeyIdentifier() {
    const auto statuses = m_wrapper->GetPncStatusObjects();
    const std::string identifier = GetOemRootCertificateSubjectKeyIdentifier();
    // An empty answer leaves the identifier already shown in place and publishes nothing.
    if (identifier.empty()) {
        return;
    }
    for (const auto& status : statuses) {
        status->SetOemRootCertificateSubjectKeyIdentifier(identifier);
        m_wrapper->UpdatePncStatusObjects(status);
    }
}

void StatusHandler::AuthentictimeMonitorUpdate(EAuthentictimeEventType event) {
    if (event == EAuthentictimeEventType::EAuthentictimeEvent_Available) {
        m_logger.LogInfo() << "[StatusHandler] Authentic time became available, set SubjectKeyIdentifier";
        // Set before the update, though UpdateSubjectKeyIdentifier itself does not test the flag.
        m_authentic_time_valid = true;
        UpdateSubjectKeyIdentifier();
    } else {
        m_authentic_time_valid = false;
    }
}

void StatusHandler::LogThatInitFailed(bool result) {
    if (!result) {
        m_logger.LogInfo() << "StatusHandler::Init() error: null ptr object or some method failed!";
    }
}

}  // namespace pnc::pnc_zorn::resource_handlers
