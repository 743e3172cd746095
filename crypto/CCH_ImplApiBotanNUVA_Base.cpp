/*
 * Clears the credential records and supplies the token and time helpers that a refresh builds on.
 * The Reset methods drop what was read from the token but keep labels and indexes, so a refresh
 * can reset its copies and then look the same objects up again. ReReadTokenInventory fills the
 * shared label lists, InventoryHolds searches a list, and ReadCertificateDer fetches the bytes of
 * one certificate.
 */
#include "crypto/CCH_ImplApiBotanNUVA_Base.h"

#include <algorithm>
#include <boost/any.hpp>

#include "app/CommonInfoDispatcher.h"
#include "crypto/TeeConnectionScope.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

using pnc::pnc_utilities::ECertificateEnvironmetType;

namespace {

CCH_ImplApiBotanNUVA_Base::CertificateSlots MakeSlots(ECertificateEnvironmetType env_type) {
    using Slot = CCH_ImplApiBotanNUVA_Base::SCertificateDataX;
    // The tag is passed explicitly because a slot built without one counts as V2G. PE slots would
    // then make ResetAuthInterrogation_Certificates return false.
    return {Slot(env_type), Slot(env_type), Slot(env_type), Slot(env_type), Slot(env_type)};
}

}  // namespace

void CCH_ImplApiBotanNUVA_Base::SCertificateDataX::Reset() {
    m_installed = false;
    m_valid = false;
    m_marked_to_send = false;
    m_raw_crt.clear();
    m_hash_value.clear();
}

// m_active is not touched here. ResetContractKey_ActiveStatus clears it separately.
void CCH_ImplApiBotanNUVA_Base::CContractData::Reset() {
    m_installed = false;
    m_valid = false;
    m_sent = false;
    m_emaid.clear();
    m_subj_comm_name.clear();
    m_objects_present = {false, false, false, false};
    m_raw_mo_sub1_ca.clear();
    m_raw_mo_sub2_ca.clear();
    m_raw_crt.clear();
}

void CCH_ImplApiBotanNUVA_Base::CInitTrustAnchorData::Reset() {
    m_valid = false;
    m_raw.clear();
}

void CCH_ImplApiBotanNUVA_Base::CVehicleData::Reset() {
    m_installed = false;
    m_valid = false;
    m_serial_nr.clear();
    m_objects_present = {false, false, false, false, false};
    m_raw_crt.clear();
}

CCH_ImplApiBotanNUVA_Base::CCH_ImplApiBotanNUVA_Base()
    : m_crt_data_v2g(MakeSlots(pnc::pnc_utilities::E_CET_V2G)),
      m_crt_data_pe(MakeSlots(pnc::pnc_utilities::E_CET_PE)),
      m_logger(ara::log::CreateLogger("2ABB", "CCH Impl Api Botan NUVA Base")) {
    // Elements start out as certificates, so the one private key is set apart here.
    // CInitTrustAnchorData::Reset leaves m_obj_kind alone, so setting it once is enough.
    m_ita_data[m_idx_ita_priv_key].m_obj_kind = CInitTrustAnchorData::kObjKindPrivateKey;
}

void CCH_ImplApiBotanNUVA_Base::ResetAllCertifDataAndSlotsX(CertificateSlots& v2g, CertificateSlots& pe) {
    for (CertificateSlots* slots : {&v2g, &pe}) {
        for (SCertificateDataX& slot : *slots) {
            slot.Reset();
        }
    }
}

void CCH_ImplApiBotanNUVA_Base::ResetContractKey_ActiveStatus() {
    for (CContractData& contract : m_contract_data) {
        contract.m_active = false;
    }
}

bool CCH_ImplApiBotanNUVA_Base::ReReadTokenInventory(const CryptoWrapper& wrapper) {
    // The named scope object lives until the return expression has been evaluated, so the listing
    // runs inside the connection. Without a connection the && skips the call and the lists keep
    // their earlier content.
    const TeeConnectionScope connection(wrapper);
    return connection.Connected() &&
           wrapper->GetLablesForAllInstalledObjects(m_labels_certificates, m_labels_private_keys, m_labels_public_keys);
}

bool CCH_ImplApiBotanNUVA_Base::InventoryHolds(const LabelList& labels, const std::string& label) {
    // Labels must match in full: "5_2" does not find "5_21".
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

bool CCH_ImplApiBotanNUVA_Base::ReadCertificateDer(const CryptoWrapper& wrapper, const std::string& label,
                                                   std::vector<std::uint8_t>& der) {
    // Non-empty texts tell the wrapper not to extract these fields.
    std::string emaid = "no_emaid";
    std::string subject_common_name = "no_subj_comm_name";
    std::string serial_number = "no_serrial_number";
    return wrapper->GetX509CrtData_byLabel(label, der, emaid, subject_common_name, serial_number);
}

bool CCH_ImplApiBotanNUVA_Base::AuthenticTimeAvailable() {
    using pnc::pnc_common::info_dispatcher::CommonInfoDispatcher;
    boost::any authentic_time;
    return CommonInfoDispatcher::instance().GetInfoData(
        authentic_time, pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime);
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
