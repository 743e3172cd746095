// The vehicle CSR container: a fresh request of a new vehicle key pair as
// payload, a header naming the ECU with the trust anchor's certificates, and
// the ECU key's signature over both; stored in "cdn", kept and published.
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "certificate_handler/CCHActBuilder_CreateVehicleCSR.h"
#include "certificate_handler/CCHActBuilder_SignMsgWith_ECU_PK.h"
#include "platform/log/Logging.h"
#include "platform/settings/RegularFile.h"
#include "platform/settings/Settings.h"
#include "zorn_manager/CZornManager.h"

namespace pnc::pnc_zorn::mngr {

using pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_CreateVehicleCSR;
using pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_SignMsgWith_ECU_PK;
using pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID;

namespace {

// An ECU id is a short text; a file far larger holds none.
constexpr std::size_t kMaxEcuIdFileBytes = 4096;

}  // namespace

// Works in three stages, each needing the one before: the action that makes the request, the
// header and body built around it, and the signature with the ECU key. Returns the cdn reference
// of the stored container, not the container itself; a failed stage gives an empty string with ok
// false.
std::string CZornManager::CreateCSRBrant(bool& ok) {
    m_logger.LogInfo() << "[Zorn_Mngr]CreateCSRBrant started";
    ok = false;
    std::string request;
    if (const auto action = CCHAct_CreateVehicleCSR::make()->ActObj().TakeAction()) {
        if (action->Execute()) {
            ok = true;
            m_logger.LogInfo() << "CreateCSRBrant Get_CSR()";
            request.assign(action->GetCsrData().begin(), action->GetCsrData().end());
        } else {
            ok = false;
            m_logger.LogInfo() << "[Zorn_Mngr]CreateCSRBrant error received";
            switch (action->GetErrorType()) {
                case CCHAct_CreateVehicleCSR::ACT_ERROR_TEMP_NEW_PK_PAIR_CREATION_FAILED: {
                    m_logger.LogInfo()
                        << "[Zorn_Mngr]CreateCSRBrant GetErrorType ACT_ERROR_TEMP_NEW_PK_PAIR_CREATION_FAILED";
                    // Of the errors told apart here, only the failed key pair moves the vehicle
                    // certificate state; the others are just logged and end in the empty return
                    // below.
                    std::string failed = "failedCreateCsr";
                    m_vehcerts_handler->UpdatePNCVehCertifState(failed);
                    break;
                }
                case CCHAct_CreateVehicleCSR::ACT_ERROR_CSR_CREATION_FAILED:
                    m_logger.LogInfo() << "[Zorn_Mngr]CreateCSRBrant ACT_ERROR_CSR_CREATION_FAILED";
                    break;
                case CCHAct_CreateVehicleCSR::ACT_NOT_YET_EXECUTED:
                    m_logger.LogInfo() << "[Zorn_Mngr]CreateCSRBrant ACT_NOT_YET_EXECUTED";
                    break;
                default:
                    break;
            }
        }
    }
    m_logger.LogInfo() << "[Zorn_Mngr]CreateVehicleCSR action execution" << (ok ? "SUCCESSFULLY" : "FAILED");
    // Success is judged anew by the request itself, so an action that executed but delivered no
    // bytes counts as a failure, as does a missing action.
    ok = !request.empty();
    if (!ok) {
        return "";
    }
    const std::string signedPart = build_CSR_ContainerHeaderAndBody(ok, request);
    if (!ok) {
        return "";
    }
    // The signature covers exactly the bytes of signedPart, so that string must be final before
    // this step and go unchanged into the container.
    const auto signing = CCHAct_SignMsgWith_ECU_PK::make()->msg_to_sign(signedPart).TakeAction();
    if (!signing || !signing->Execute()) {
        ok = false;
        m_logger.LogInfo() << "[Zorn_Mngr]CCHAct_SignMsgWith_ECU_PK action execution: " << "FAILED";
        return "";
    }
    ok = true;
    const std::string signature(signing->GetSignedData().begin(), signing->GetSignedData().end());
    // m_container_handler needs no check here, because the header step leaves ok true only when it
    // is set.
    const std::string container = signedPart + "." + m_container_handler->CreateVehicleCSR_Signature(signature);
    std::string location;
    StoreCSRBrantContainerToCdnPersistence(container, location, true);
    m_logger.LogInfo() << "[Zorn_Mngr]CCHAct_SignMsgWith_ECU_PK action execution: " << "SUCCESSFULLY";
    // An empty location means that cdn gave no reference: the caller sees a failure although the
    // signing succeeded and the container was handed on to be kept.
    ok = !location.empty();
    return location;
}

// Runs the steps that set ok first and builds the text only once they have passed. ok is input as
// well as output: it must be true on entry, since the trust anchor reads ask for nothing once it
// is false.
std::string CZornManager::build_CSR_ContainerHeaderAndBody(bool& ok, const std::string& request) {
    std::map<std::string, std::vector<std::string>> header;
    std::vector<std::uint8_t> ecuBase;
    std::vector<std::uint8_t> pkiCuid;
    std::vector<std::uint8_t> pkiCuim;
    get_ORTA_InitialTrustAnchor(ok, ecuBase, pkiCuid, pkiCuim);
    if (ok && !m_container_handler) {
        m_logger.LogError() << "CZornManager::build_CSR_ContainerHeaderAndBody: ContainerHandler pointer is NULL";
        ok = false;
    }
    if (ok) {
        header["alg"] = {"ES256"};
        // An unreadable id and an invalid one part ways here: the first still gives a container,
        // with an empty "ecuid", while the second stops the creation.
        const std::optional<std::string> ecuId = GetECUId(pnc::platform::Settings::EcuIdFile());
        if (!ecuId) {
            // Nothing was read, so nothing was checked: the header names no ECU.
            header["ecuid"] = {""};
        } else if (ValidateECUID(*ecuId)) {
            m_logger.LogInfo() << "[Zorn_Mngr]Valid ECU id";
            header["ecuid"] = {*ecuId};
        } else {
            m_logger.LogInfo() << "[Zorn_Mngr]Invalid ECU id";
            ok = false;
        }
    }
    if (!ok) {
        return "";
    }
    // The order of this list is the order of the "x5c" entries: ECU base, CUID, CUIM.
    for (const auto* certificate : {&ecuBase, &pkiCuid, &pkiCuim}) {
        header["x5c"].push_back(
            m_container_handler->Base64EncodeCertificates(std::string(certificate->begin(), certificate->end())));
    }
    return m_container_handler->CreateVehicleCSR_HeaderPayload(header, request);
}

void CZornManager::get_ORTA_InitialTrustAnchor(bool& ok, std::vector<std::uint8_t>& ecuBase,
                                               std::vector<std::uint8_t>& pkiCuid,
                                               std::vector<std::uint8_t>& pkiCuim) {
    const auto read = [this, &ok](INIT_TRUST_ANCH_ELEMENT_KEY_ID keyId, std::vector<std::uint8_t>& der) {
        // The && chain makes the first failure stick: if the CUID read fails, the CUIM certificate
        // is not asked for and ok stays false. A null m_cch_mng fails in the same way.
        ok = ok && m_cch_mng && m_cch_mng->Get_InitTrustAnchorCrt_by_KeyId(std::move(keyId), der);
        return ok;
    };
    // Each missing certificate also names those that were not read after it.
    if (!read(INIT_TRUST_ANCH_ELEMENT_KEY_ID::E_ITA_KEY_ID_ECUBaseCrt, ecuBase)) {
        m_logger.LogInfo() << "[Zorn_Mngr]CreateCSRBrant E_ITA_KEY_ID_ECUBaseCrt missing";
    }
    if (!read(INIT_TRUST_ANCH_ELEMENT_KEY_ID::E_ITA_KEY_ID_PKI_CUID_Crt, pkiCuid)) {
        m_logger.LogInfo() << "[Zorn_Mngr]CreateCSRBrant E_ITA_KEY_ID_PKI_CUID_Crt missing";
    }
    if (!read(INIT_TRUST_ANCH_ELEMENT_KEY_ID::E_ITA_KEY_ID_PKI_CUIM_Crt, pkiCuim)) {
        m_logger.LogInfo() << "[Zorn_Mngr]CreateCSRBrant E_ITA_KEY_ID_PKI_CUIM_Crt missing";
    }
}

std::optional<std::string> CZornManager::GetECUId(const std::string& path) const {
    const pnc::platform::RegularFile file = pnc::platform::RegularFile::Read(path, kMaxEcuIdFileBytes);
    using Outcome = pnc::platform::RegularFile::Outcome;
    // These two outcomes are logged as errors, other read failures as a warning with the system's
    // error text. The caller gets nullopt for both and cannot tell them apart.
    if (file.GetOutcome() == Outcome::kNotRegular || file.GetOutcome() == Outcome::kTooLarge) {
        m_logger.LogError() << "[Zorn_Mngr]ECUID file " << path << " (PNC_ECU_ID_FILE) " << file.Problem();
        return std::nullopt;
    }
    if (!file.IsRead()) {
        // Warned: a backend refuses a request that names no ECU.
        m_logger.LogWarn() << "[Zorn_Mngr]ECUID file " << path << " (PNC_ECU_ID_FILE) cannot be read ("
                           << std::strerror(file.Error()) << "): the request names no ECU";
        return std::nullopt;
    }
    m_logger.LogInfo() << "[Zorn_Mngr]ECUID file exists";
    const std::string& ecuId = file.Text();
    // Only the logged text ends at the first NUL byte; the returned id keeps its full length.
    m_logger.LogInfo() << "ECUID = " << std::string(ecuId.c_str());
    return ecuId;
}

// Accepts the bytes 0x00 to 0x7F, so control characters and an empty id pass. "A" is 0x41 and
// passes; a byte 0xC3, as in UTF-8 accented letters, gives 0xC3 & 0x80 = 0x80 and the id is
// refused.
bool CZornManager::ValidateECUID(const std::string& ecuId) {
    for (const char byte : ecuId) {
        if ((static_cast<unsigned char>(byte) & 0x80U) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace pnc::pnc_zorn::mngr
