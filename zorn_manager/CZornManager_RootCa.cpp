// The zorn manager's root CA container installation.
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "certificate_handler/CCHActBuilder_InstallRootCACrtContainer.h"
#include "common/RootCaContainerIdKey.h"
#include "zorn_manager/CZornManager.h"
#include "zorn_model/cdn/Certificate.h"

namespace pnc::pnc_zorn::mngr {
namespace {

using InstallAction = pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer;
using ExtractionStatus = pnc::pnc_utilities::ROOTCA_BRANT_CONTAINER_PROCESSING_STATUS;
using pnc::pnc_diag_utilities::ERROR_STATUS;
using DiagSetter = void (pnc::diag::DiagInterface::*)(ERROR_STATUS);

// The element status and the diagnosis cause (set active; none for success,
// which clears the causes) of an action's error code; nothing for a code of no
// row, which is a generic installation failure.
struct ContainerOutcome {
    const char* status;
    // A pointer to a member function, so that a row can name its cause without a diagnosis object
    // at hand; RootCa_ErrorInstallationCheck calls it on m_diagnostics.
    DiagSetter cause;
};

// Folds the many action codes into a few reported outcomes. The fallback for a code without a case
// is left to the caller, which can then log that nothing matched.
std::optional<ContainerOutcome> OutcomeOf(std::uint8_t code) {
    using Diag = pnc::diag::DiagInterface;
    const ContainerOutcome dataMissing{"failedDataMissing",
                              &Diag::SetFailureInstallationRootCertificateContainerFailedDataMissing};
    const ContainerOutcome invalidCertificate{"failedInvalidCertificate",
                                     &Diag::SetFailureInstallationRootCertificateContainerFailedInvalidCertificate};
    const ContainerOutcome installation{"failedInstallation",
                               &Diag::SetFailureInstallationRootCertificateContainerFailedInstallationGeneric};
    switch (code) {
        case InstallAction::ACT_NO_ERROR:
            return ContainerOutcome{"successful", nullptr};
        // Too many certificates and void elements are reported as missing data too, whereas an
        // element that exceeds its size belongs to the invalid certificates further down.
        case InstallAction::ACT_ERROR_MISSING_INPUT_DATA:
        case InstallAction::ACT_ERROR_CAROOTCRT_MISSING:
        case InstallAction::ACT_ERROR_LEAF_CRT_MISSING:
        case InstallAction::ACT_ERROR_LEAF_CRT_OVER_MAXIMUM:
        case InstallAction::ACT_ERROR_V2G_CRT_OVER_MAXIMUM:
        case InstallAction::ACT_ERROR_PE_CRT_OVER_MAXIMUM:
        case InstallAction::ACT_ERROR_V2G_CRT_VOID_ELEMENT_DATA:
        case InstallAction::ACT_ERROR_PE_CRT_VOID_ELEMENT_DATA:
        case InstallAction::ACT_ERROR_LEAF_CRT_VOID_ELEMENT_DATA:
        case InstallAction::ACT_ERROR_SIGNATURE_MISSING:
        case InstallAction::ACT_ERROR_SIGNATURE_MSG_MISSING:
            return dataMissing;
        // Of the signer certificate's errors only the failed path validation has a status of its
        // own; its size and validity errors share the one for invalid certificates.
        case InstallAction::ACT_ERROR_LEAF_CRT_PATH_VALIDATION_FAILED:
            return ContainerOutcome{"failedInvalidSignerCert",
                           &Diag::SetFailureInstallationRootCertificateContainerFailedInvalidSignerCert};
        case InstallAction::ACT_ERROR_V2G_CRT_ELEMENT_SIZE_EXCEED:
        case InstallAction::ACT_ERROR_PE_CRT_ELEMENT_SIZE_EXCEED:
        case InstallAction::ACT_ERROR_LEAF_CRT_ELEMENT_SIZE_EXCEED:
        case InstallAction::ACT_ERROR_V2G_CRT_VALIDITY_CHECK_FAILED:
        case InstallAction::ACT_ERROR_PE_CRT_VALIDITY_CHECK_FAILED:
        case InstallAction::ACT_ERROR_LEAF_CRT_VALIDITY_CHECK_FAILED:
            return invalidCertificate;
        case InstallAction::ACT_ERROR_SIGNATURE_VALIDATION_FAILED:
            return ContainerOutcome{"failedInvalidSignature",
                           &Diag::SetFailureInstallationRootCertificateContainerFailedInvalidSignature};
        case InstallAction::ACT_ERROR_V2G_INSTALLATION_FAILED:
        case InstallAction::ACT_ERROR_PE_INSTALLATION_FAILED:
            return installation;
        default:
            return std::nullopt;
    }
}

}  // namespace

// Fetches the container from cdn by its reference, extracts and installs it, and records the
// outcome on the element and in the diagnosis. The two early returns leave the cdn entry in place;
// the paths past them delete it whether or not the installation worked. Returns true only when the
// install action executed successfully.
bool CZornManager::ProcessRootCACertificate(std::shared_ptr<zorn::BaseXObject> element, const std::string& reference) {
    m_logger.LogInfo() << "[Zorn_Mngr] Processing RootCA Certificate...";
    // The cast yields null for a null element as well as for one of another type, so one check
    // covers both.
    const auto container = std::dynamic_pointer_cast<ZornServer::PncRootCaCertificateContainerObject>(element);
    if (!container) {
        m_logger.LogError() << "[Zorn_Mngr] RootCA object is null";
        return false;
    }
    const auto stored = m_cdn->GetCertificate(reference);
    if (!stored) {
        m_logger.LogError() << "[Zorn_Mngr] Nullptr certificate received on cdn lookup, exiting";
        return false;
    }
    const std::string bytes = stored->GetBinaryData();
    m_logger.LogInfo() << "[Zorn_Mngr] Got RootCA cert from CDN with uri = " << reference
                       << " and binary data size = " << bytes.size();
    m_logger.LogInfo() << "[Zorn_Mngr] Installation process to be done...";

    bool installed = false;
    // The names bind by position, so their order must match the elements of RootCaContainerData. A
    // swap of two elements of the same type, such as two of the certificate lists, would still
    // compile.
    const auto [signers, v2gRoots, peRoots, signature, status, signingInput, containerId] =
        ExtractRootCaContainer(bytes);
    // A container that cannot be extracted never reaches the install action, so its status and
    // cause are set here and not through RootCa_ErrorInstallationCheck.
    if (status != ExtractionStatus::E_RBC_PS_Ok) {
        m_logger.LogError() << "[Zorn_Mngr] Container invalid.";
        container->SetRootCertificateContainerStatus("failedDataMissing");
        if (auto* diag = Diag("ProcessRootCACertificate")) {
            diag->SetFailureInstallationRootCertificateContainerFailedDataMissing(ERROR_STATUS::ERROR_ACTIVE);
        }
    } else {
        m_logger.LogInfo() << "[Zorn_Mngr] Received container data.";
        m_logger.LogInfo() << "[Zorn_Mngr] CID size - " << containerId.size();
        const auto logSizes = [this](const char* name, const std::vector<std::string>& certificates) {
            for (std::size_t i = 0; i < certificates.size(); ++i) {
                m_logger.LogInfo() << "[Zorn_Mngr] " << name << i << ": " << certificates[i].size() << " characters";
            }
        };
        logSizes("X5C", signers);
        logSizes("V2gTrustAnchors", v2gRoots);
        logSizes("PeTrustAnchors", peRoots);
        m_logger.LogInfo() << "[Zorn_Mngr] decoded_signature size - : " << signature.size();
        m_logger.LogInfo() << "[Zorn_Mngr] Concatenated header + payload size: " << signingInput.size();

        container->SetName("pncRootCaCertificateContainer");
        // Set before the installation, so the element carries the id even when the installation
        // then fails; the persistent copy is written only after success.
        container->SetRootCertificateContainerId(containerId);

        // The signers go in as the leaf data, so the LEAF codes in OutcomeOf are about them. The
        // signature is passed together with the header and payload text taken from the same
        // container.
        auto action = InstallAction::make()
                          ->crt_leaf_data(signers)
                          .crt_v2g_data(v2gRoots)
                          .crt_pe_data(peRoots)
                          .signature(signature)
                          .signature_msg(signingInput)
                          .container_id(containerId)
                          .TakeAction();
        installed = action && action->Execute();
        if (!installed) {
            // Without an action there is no code to ask for, so a fixed one is used. OutcomeOf has
            // no case for it, and the element ends with "failedInstallation".
            const std::uint8_t error =
                action ? action->GetErrorType() : std::uint8_t{InstallAction::ACT_ERROR_INTERNAL_IMPL_NULL};
            RootCa_ErrorInstallationCheck(error, container);
            m_logger.LogError() << "InstallCARootCrtContainer action execution: "
                                << "FAILED";
        } else {
            container->SetRootCertificateContainerStatus("successful");
            if (auto* diag = Diag("ProcessRootCACertificate")) {
                diag->ResetPncCauseFailureInstallationRootCertificateContainerErrors();
            }
            m_logger.LogInfo() << "[Zorn_Mngr] Save RootCertificateContainerId persistently";
            if (auto* store = KeyValueStore("ProcessRootCACertificate")) {
                store->SaveKeyValue(pnc::pnc_utilities::kRootCaContainerIdKey, containerId);
            }
            m_logger.LogInfo() << "InstallCARootCrtContainer action execution: "
                               << "SUCCESSFULLY";
        }
    }
    // Runs after a failed extraction, a failed installation and a success alike.
    FollowLeftoverChanges(nullptr, false);
    // Deleted by the UUID of the stored object, not by the reference used for the lookup. A
    // container that failed goes too, so another attempt needs it stored in cdn again.
    m_cdn->DeleteCertificate(stored->GetUuid());
    m_logger.LogInfo() << "[Zorn_Mngr] Deleted rootca certificate from CDN - " << reference;
    return installed;
}

// Turns a missing handler into an extraction status, so that the caller handles it with the same
// check as a malformed container.
pnc::pnc_service::pnc_service_container_handler::RootCaContainerData CZornManager::ExtractRootCaContainer(
    const std::string& container) {
    if (!m_container_handler) {
        m_logger.LogError() << "[Zorn_Mngr] ProcessRootCACertificate: ContainerHandler pointer is NULL";
        pnc::pnc_service::pnc_service_container_handler::RootCaContainerData nothing;
        // Access by type compiles only while the status is the one element of its type; the others
        // stay default-constructed.
        std::get<ExtractionStatus>(nothing) = ExtractionStatus::E_RBC_PS_InvalidContainer;
        return nothing;
    }
    return m_container_handler->ExtractData(container);
}

// Takes the element status and the diagnosis cause from one row, so that both report the same
// decision. It needs both targets: if either is missing, it logs and changes neither.
void CZornManager::RootCa_ErrorInstallationCheck(
    std::uint8_t error, std::shared_ptr<ZornServer::PncRootCaCertificateContainerObject> element) {
    if (!element || !m_diagnostics) {
        m_logger.LogError() << "[Zorn_Mngr] RootCa_ErrorInstallationCheck error: some data not set!";
        return;
    }
    std::optional<ContainerOutcome> outcome = OutcomeOf(error);
    if (!outcome) {
        m_logger.LogInfo() << "[Zorn_Mngr] Error case doesn't match. Setting generic error status...";
        outcome =
            ContainerOutcome{"failedInstallation",
                    &pnc::diag::DiagInterface::SetFailureInstallationRootCertificateContainerFailedInstallationGeneric};
    }
    // A status the element refuses is only logged; the diagnosis is still updated below.
    if (!element->SetRootCertificateContainerStatus(outcome->status)) {
        m_logger.LogError() << "[Zorn_Mngr] RootCa_ErrorInstallationCheck error: some data not set!";
    }
    // A null cause belongs to the success row, where the causes are reset instead of one being set
    // active.
    if (outcome->cause) {
        ((*m_diagnostics).*(outcome->cause))(ERROR_STATUS::ERROR_ACTIVE);
    } else {
        m_diagnostics->ResetPncCauseFailureInstallationRootCertificateContainerErrors();
    }
}

}  // namespace pnc::pnc_zorn::mngr
