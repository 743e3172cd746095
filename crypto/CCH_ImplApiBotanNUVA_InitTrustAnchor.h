#pragma once

#include <cstdint>
#include <forward_list>
#include <set>
#include <string>
#include <vector>

#include "crypto/CCH_ImplApiBotanNUVA_Base.h"
#include "crypto/InitTrustAnchorElementKeyId.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

// The six elements of the initial trust anchor (1_10 .. 1_15), installed by
// the key-management system and only looked at here. The trust anchor is
// complete when every mandatory element is valid and at least one element of
// each group is (10, 11, 14, 15 and one of the CA roots 12 and 13).
class CCH_ImplApiBotanNUVA_InitTrustAnchor : public virtual CCH_ImplApiBotanNUVA_Base {
public:
    explicit CCH_ImplApiBotanNUVA_InitTrustAnchor(CryptoWrapper crypto_wrapper);
    ~CCH_ImplApiBotanNUVA_InitTrustAnchor() override = default;

    // Key ids, mandatory flags and groups.
    void BuildInitTrustAnchorIdx();
    // Labels; reads nothing from the token.
    void BuildAndCheckStoreInitTrustAnchorLabels();
    // Rebuilds presence (kept as it was when the token cannot be reached),
    // validity and certificate data from the token.
    void Refresh_InitTrustAnchorCrtsRef();

    bool ExistAllInitTrustAnchorCrts() const;
    // A copy of a valid certificate element; false (empty output) for the
    // private key, an unknown key id or an element that is not valid.
    bool Get_ITACrt_by_KeyId(pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID&& key_id,
                             std::vector<std::uint8_t>& der) const;
    // The valid CA roots, 13 ahead of 12; false when neither is valid.
    bool Get_ITACrt_AvailableCARootCrt_Id(
        std::forward_list<pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID>& key_ids) const;
    // False (empty output) for an unknown key id or labels not built yet.
    bool Get_ITAElement_Label_by_KeyId(const std::uint8_t& key_id, std::string& label) const;
    // False for a key id outside 10 to 15; the output says whether the
    // element is on the token.
    bool ExistElementByKeyId_ITAData(const std::uint8_t& key_id, bool& present) const;
    bool CheckITA_ElementIsValid(const pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID& key_id) const;

protected:
    // Run by BuildInitTrustAnchorIdx. Caller holds both locks.
    void BuildCustomConditions();
    void SetElementMandatory(pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID&& key_id, bool&& mandatory);

    // The steps of a refresh, working on the records it is building.
    static void ResetAllInitTrustAnchorCrtsData(InitTrustAnchorElements& elements);
    void CheckWhichInitTrustAnchorArePresentInStore_ByLabel(InitTrustAnchorElements& elements);
    void CheckInitTrustAnchorValidities(InitTrustAnchorElements& elements);
    void BuildInitTrustAnchorElementsRef(InitTrustAnchorElements& elements);

    // The group steps of the completeness test. Caller holds m_mutex_view.
    bool CheckGroupsRelation_atleastone() const;
    bool CheckSingleGroupRelation_atleastone(
        const std::set<pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID>& group) const;

private:
    // Caller holds m_mutex_view; null when no element has that key id.
    const CInitTrustAnchorData* FindElement(std::uint8_t key_id) const;
    bool IsElementValid(std::uint8_t key_id) const;

    std::uint8_t m_category;
    std::string m_kind;
    CryptoWrapper m_crypto_wrapper;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
