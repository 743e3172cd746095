#pragma once

#include <bitset>
#include <cstdint>
#include <forward_list>
#include <string>
#include <vector>

#include "crypto/CCH_ImplApiBotanNUVA_Base.h"
#include "crypto/ContractElementType.h"
#include "crypto/CryptolibObjectType.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

// The ten contract slots (5_3p, 5_4p, 5_5p, 5_6p for slot p) with their sent
// and active marks. A slot is available when valid and not sent; the active
// contract, whose key signs challenges, is the lowest valid slot carrying the
// active mark.
class CCH_ImplApiBotanNUVA_Contracts : public virtual CCH_ImplApiBotanNUVA_Base {
public:
    explicit CCH_ImplApiBotanNUVA_Contracts(CryptoWrapper crypto_wrapper);
    ~CCH_ImplApiBotanNUVA_Contracts() override = default;

    void BuildContractsIdx();
    // Gives the slots their labels; reads nothing from the token.
    void BuildAndCheckStoreContractsLabels();
    // Rebuilds presence, validity and certificate data from the token
    // (re-reading its inventory first when asked) and clears the sent marks;
    // a slot found not valid loses its active mark.
    void Refresh_ContractsRef(bool reread_token);

    // Clears the sent marks; always true.
    bool ResetAuthInterrogation_Contracts();
    bool CCrt_ExistContractsAvailableToSend_ref() const;
    // Marks the first available contract sent and makes it the only active
    // one; false (nothing changed) when none is available.
    bool CCrt_MarkTheFirstAvailableContract_Sent_ref();
    // A copy of a certificate of the first available contract; false (output
    // untouched) when none is available or the type is not a certificate.
    bool CCrt_GetFromFirstAvailableContr_element_ref(std::vector<std::uint8_t>& der,
                                                     pnc::pnc_utilities::CONTRACT_ELEMENT_TYPE&& element_type) const;
    bool CCrt_ActiveKey_Available_ref() const;
    // The private key label of the active contract; false (output untouched)
    // without one.
    bool CCrt_GetActiveKey_label(std::string& label) const;
    bool CCrt_ExistAtLeastOneContractCertificatesValid() const;
    bool CCrt_ExistAtLeastOneContractCertificatesInstalled() const;

    // The label whether or not the object exists; false for an unknown slot
    // or element type.
    bool Get_ContractElement_Label_by_KeyId(const std::uint8_t& element_type, std::string& label,
                                            const std::uint8_t& slot_index) const;
    // False (output untouched) for an unknown slot; false with the output
    // false for an unknown element type.
    bool ExistElementByKeyId_ContractData(const std::uint8_t& element_type, bool& present,
                                          std::uint8_t slot_index) const;
    // False (output untouched) for an unknown or not valid slot.
    bool GetContract_Emaid_byKeyId(std::uint8_t slot_index, std::string& emaid) const;
    bool GetContract_SubjCommName_byKeyId(std::uint8_t slot_index, std::string& subject_common_name) const;
    // Labels of the present objects of the kind, object by object, in reverse
    // slot order; false (empty list) for a kind other than certificate or
    // private key.
    bool GetFromAllContractsInstalled_AllObjTypeLabels(
        std::forward_list<std::string>& labels,
        pnc::pnc_utilities::cryptolib_objects::ECryptolibObjectType object_type) const;

protected:
    // The steps of a refresh, working on the records it is building.
    static void ResetAllContractsData(ContractSlots& contracts);
    void CheckWhichContractsArePresentInStore_ByObjType(const bool& reread_token, ContractSlots& contracts);
    // Gives the slots that the check found not valid; none when the token
    // could not be reached.
    std::bitset<10> CheckContractsValidities(ContractSlots& contracts);
    void BuildContractsElementsData(ContractSlots& contracts);

private:
    // Caller holds m_mutex_view; null when no slot has that index.
    const CContractData* FindContract(std::uint8_t slot_index) const;
    const CContractData* FirstAvailableContract() const;
    const CContractData* ActiveContract() const;

    std::uint8_t m_category;
    std::string m_kind_mo_sub1_ca;
    std::string m_kind_mo_sub2_ca;
    std::string m_kind_crt;
    std::string m_kind_priv_key;
    CryptoWrapper m_crypto_wrapper;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
