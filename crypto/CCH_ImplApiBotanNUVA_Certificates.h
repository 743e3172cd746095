#pragma once

#include <cstdint>
#include <forward_list>
#include <memory>
#include <string>
#include <vector>

#include "crypto/CCH_ImplApiBotanNUVA_Base.h"
#include "crypto/CertificateSlotIdx.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

// The ten root CA certificate slots (V2G 5_21..5_25, PE 5_11..5_15), their
// valid-slot bit sets and the send mark with which the charging side walks
// through the valid roots: V2G slots 1 to 5, then PE slots 1 to 5
// (positions 1 to 10).
class CCH_ImplApiBotanNUVA_Certificates : public virtual CCH_ImplApiBotanNUVA_Base {
public:
    explicit CCH_ImplApiBotanNUVA_Certificates(CryptoWrapper crypto_wrapper);
    ~CCH_ImplApiBotanNUVA_Certificates() override = default;

    // Gives the slots their labels and indexes; reads nothing from the token.
    void BuildAndCheckStoreCertificatesLabels();
    // Rebuilds presence, validity, DER, fingerprints and bit sets from the
    // token (re-reading its inventory first when asked) and clears the send
    // mark. Without the token or authentic time the slots read as not valid.
    void Refresh_CertificatesRef(bool reread_token);

    // Always true for a correctly built store.
    bool ResetAuthInterrogation_Certificates();
    // False when no slot is valid.
    bool MarkFirstCertificateToSend_ref();
    // False when no slot is marked; true (with nothing marked) after the last.
    bool MarkNextCertificateToSend_ref();
    bool ExistCertificateMarkedToSend_ref() const;
    // True also when nothing is marked.
    bool CertificateMarkedToSend_IsLastOne_ref() const;
    // False (position untouched) when nothing is marked.
    bool GetMarkedCertificate_IdxPos_1_10_ref(std::uint8_t& position) const;
    // False with an emptied output when nothing is marked.
    bool GetMarkedCertificate_ByteRawData_ref(std::vector<std::uint8_t>& der) const;

    // Empty unless the slot is valid.
    std::vector<std::uint8_t> GetCertificateHashValue_V2G_ref(
        pnc::pnc_utilities::ECertificateSlotIdx_V2G&& index) const;
    std::vector<std::uint8_t> GetCertificateHashValue_PE_ref(pnc::pnc_utilities::ECertificateSlotIdx_PE&& index) const;
    bool Crt_ExistAtLeastOneRootCACertificatesValid_byEnvType(
        pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const;
    bool Crt_ExistAtLeastOneRootCACertificatesInstalled_byEnvType(
        pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const;
    // False (empty label) for another environment, an unknown index or
    // labels not built yet.
    bool Get_CaRootCrt_Label_by_KeyId(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type,
                                      const std::uint8_t& slot_index, std::string& label) const;
    // Puts the installed labels at the front of the list, highest slot first.
    void GetInstalledCARootCrt_Labels(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type,
                                      std::forward_list<std::string>& labels) const;
    // The five labels of the environment, slot 1 first; false (empty list)
    // for another environment.
    bool GetAllCARootCrt_Labels(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type,
                                std::forward_list<std::string>& labels) const;
    // Indexes of the valid slots, highest first; false when there are none.
    bool GetAvailable_CARootCrt_Idx(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type,
                                    std::forward_list<std::uint8_t>& slot_indexes) const;

protected:
    // The steps of a refresh, working on the records it is building.
    void CheckWhichCertificatesArePresentInStore_ByObjType(const bool& reread_token, CertificateSlots& v2g,
                                                           CertificateSlots& pe);
    void CheckCertificatesValiditiesX(CertificateSlots& v2g, CertificateSlots& pe);
    void BuildCertificatesDataAndHashValues(CertificateSlots& v2g, CertificateSlots& pe);
    // Bit sets from the published records. Caller holds m_mutex_view.
    void RefreshSlotsX();

private:
    void CheckCertificatesValiditiesEnv(CertificateSlots& slots);
    void BuildCertificatesDataAndHashValuesEnv(CertificateSlots& slots);
    // The two halves of MarkNextCertificateToSend_ref. Caller holds m_mutex_view.
    bool MarkNextCertificateToSend_ref_v2g_pe();
    bool MarkNextCertificateToSend_ref_pe();
    // Whether a slot of the environment has the flag set; false for another
    // environment.
    bool AnySlotWith(pnc::pnc_utilities::ECertificateEnvironmetType env_type, bool SCertificateDataX::*flag) const;
    // The slots of environment 1 or 2; null for any other value.
    const CertificateSlots* SlotsOf(pnc::pnc_utilities::ECertificateEnvironmetType env_type) const;

    std::uint8_t m_category;
    std::string m_kind_pe;
    std::string m_kind_v2g;
    CryptoWrapper m_crypto_wrapper;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
