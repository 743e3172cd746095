/*
 * Checks and starts the replacement of root CA certificates by those of a signed container.
 * Execute passes CheckInputs and the visitor call to m_protocol.Run. CheckInputs works in two
 * passes: first the number of certificates in the three lists and the presence of signature and
 * message, then the size of the single certificates. Only the shape of the input is judged here;
 * proving the signature and the signer chain is left to the visitor.
 */
#include "certificate_handler/CCHAct_InstallRootCACrtContainer.h"

#include "certificate_handler/CCHActBuilder_InstallRootCACrtContainer.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

namespace {

// Positions equal the values of ACT_ERROR_INSTALL_CARCC, 0 to 33. The enum names come in V2G, PE,
// leaf order within most groups, so keep both lists in step when inserting: a swapped pair would
// still compile but name the wrong kind of certificate.
const char* const kInstallRootCACrtContainerCodeTexts[] = {
    "ACT_ERROR_INSTALL_CARCC::ACT_NO_ERROR",
    "ACT_ERROR_INSTALL_CARCC::ACT_NOT_YET_EXECUTED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_LOGISTIC_TYPE",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_INVALID_INPUT_DATA",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_MISSING_INPUT_DATA",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_CAROOTCRT_MISSING",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_LEAF_CRT_MISSING",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_LEAF_CRT_WRONG_NR",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_LEAF_CRT_PATH_VALIDATION_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_LEAF_CRT_OVER_MAXIMUM",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_V2G_CRT_OVER_MAXIMUM",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_PE_CRT_OVER_MAXIMUM",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_V2G_CRT_VOID_ELEMENT_DATA",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_PE_CRT_VOID_ELEMENT_DATA",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_LEAF_CRT_VOID_ELEMENT_DATA",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_V2G_CRT_ELEMENT_SIZE_EXCEED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_PE_CRT_ELEMENT_SIZE_EXCEED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_LEAF_CRT_ELEMENT_SIZE_EXCEED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_SIGNATURE_MISSING",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_SIGNATURE_MSG_MISSING",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_SIGNATURE_VALIDATION_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_V2G_INSTALLATION_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_PE_INSTALLATION_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_INTERNAL_IMPL_NULL",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_ITA_CRT_NOT_AVAILABLE",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_V2G_CRT_VALIDITY_CHECK_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_PE_CRT_VALIDITY_CHECK_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_LEAF_CRT_VALIDITY_CHECK_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_V2G_CRT_TO_X509_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_PE_CRT_TO_X509_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_LEAF_CRT_TO_X509_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_REMOVE_OLD_V2G_CRT_TO_X509_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_REMOVE_OLD_PE_CRT_TO_X509_FAILED",
    "ACT_ERROR_INSTALL_CARCC::ACT_ERROR_CRT_INSTALLATION_FUNC_CALL_FAILED",
};

}  // namespace

CCHAct_InstallRootCACrtContainer::CCHAct_InstallRootCACrtContainer()
    : m_protocol(kInstallRootCACrtContainerCodeTexts, "CCH ACTION: InstallRootCACrtContainer error type:",
                 ara::log::CreateLogger("AV01", "CCH Action - Install CARootCrt Container")) {}

std::unique_ptr<CCHActBuilder_InstallRootCACrtContainer> CCHAct_InstallRootCACrtContainer::make() {
    // Returns an empty-handed builder rather than an action, since the constructor is private and
    // the inputs have to be set first.
    return std::make_unique<CCHActBuilder_InstallRootCACrtContainer>();
}

bool CCHAct_InstallRootCACrtContainer::Execute() {
    return Execute(pnc_contr_certif_vis::CCHProxyActionsVisitor::instance());
}

bool CCHAct_InstallRootCACrtContainer::Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) {
    return m_protocol.Run([this] { return CheckInputs(); }, [&] { return visitor.ExecuteAction(*this); });
}

bool CCHAct_InstallRootCACrtContainer::CheckInputs() {
    // Counted once up front, because the rows below use each count more than once.
    const std::size_t leaves = ElementCount(m_crt_leaf_data);
    const std::size_t v2g_roots = ElementCount(m_crt_v2g_data);
    const std::size_t pe_roots = ElementCount(m_crt_pe_data);
    // With the default limits of 2 leaves and 5 roots of each kind, 2 leaves, no V2G roots and 3
    // PE roots pass, since only one kind of root is required. Five of each kind pass too, as the
    // limit is not on the sum. A sixth root of one kind fails, and so do 1 or 3 leaves, both as a
    // wrong number. Zero leaves match two rows, of which the missing one is listed first.
    const struct {
        bool failed;
        ACT_ERROR_INSTALL_CARCC code;
    } checks[] = {
        {leaves == 0, ACT_ERROR_LEAF_CRT_MISSING},
        {m_signature.empty(), ACT_ERROR_SIGNATURE_MISSING},
        {m_signature_msg.empty(), ACT_ERROR_SIGNATURE_MSG_MISSING},
        {leaves != m_leaf_count, ACT_ERROR_LEAF_CRT_WRONG_NR},
        {v2g_roots > m_max_roots, ACT_ERROR_V2G_CRT_OVER_MAXIMUM},
        {pe_roots > m_max_roots, ACT_ERROR_PE_CRT_OVER_MAXIMUM},
        {v2g_roots == 0 && pe_roots == 0, ACT_ERROR_CAROOTCRT_MISSING},
    };
    // Leaves before the second pass, so the elements are examined only in lists whose counts are
    // acceptable.
    if (!m_protocol.Passes(checks)) {
        return false;
    }
    // The lists are held by reference, which avoids copying the certificates; they are members and
    // outlive this table. Each row carries its own pair of codes, so that the caller can tell
    // which list had the bad element.
    const struct {
        const ByteStringList& elements;
        std::size_t max_size;
        ACT_ERROR_INSTALL_CARCC void_code;
        ACT_ERROR_INSTALL_CARCC size_code;
    } lists[] = {
        {m_crt_leaf_data, m_max_leaf_size, ACT_ERROR_LEAF_CRT_VOID_ELEMENT_DATA,
         ACT_ERROR_LEAF_CRT_ELEMENT_SIZE_EXCEED},
        {m_crt_v2g_data, m_max_root_size, ACT_ERROR_V2G_CRT_VOID_ELEMENT_DATA, ACT_ERROR_V2G_CRT_ELEMENT_SIZE_EXCEED},
        {m_crt_pe_data, m_max_root_size, ACT_ERROR_PE_CRT_VOID_ELEMENT_DATA, ACT_ERROR_PE_CRT_ELEMENT_SIZE_EXCEED},
    };
    // Stops at the first unfit list, leaf chain first, so that one code is reported. An empty V2G
    // or PE list also comes through here if the other kind has roots.
    for (const auto& list : lists) {
        if (!m_protocol.ElementsFit(list.elements, list.max_size, list.void_code, list.size_code)) {
            return false;
        }
    }
    return true;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
