/*
 * Tracks presence, validity and certificate bytes of the initial trust anchor elements and decides
 * whether the set is complete. Key ids, with their conditions, and labels have to be built before
 * the first refresh, which looks each element up by label. The refresh rebuilds a copy under
 * m_mutex_data and publishes it under m_mutex_view, so queries, which take only the view lock, do
 * not wait for the token. Private helpers do not lock; the public calls lock once and then use
 * them.
 */
#include "crypto/CCH_ImplApiBotanNUVA_InitTrustAnchor.h"

#include <utility>

#include "crypto/TeeConnectionScope.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

using pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID;

namespace {

// Ids are made by adding the array position to the first one, so the enumerators between these two
// have to be consecutive. The same pair bounds the range check in ExistElementByKeyId_ITAData.
constexpr std::uint8_t kFirstAnchorKeyId = pnc::pnc_utilities::E_ITA_KEY_ID_ECU_PK;
constexpr std::uint8_t kLastAnchorKeyId = pnc::pnc_utilities::E_ITA_KEY_ID_PKI_CUID_Crt;

// Whatever is not a certificate is handled as a private key in the steps below: it is looked up as
// one and has no validity dates to check.
bool IsCertificate(const CCH_ImplApiBotanNUVA_Base::CInitTrustAnchorData& element) {
    return element.m_obj_kind == CCH_ImplApiBotanNUVA_Base::CInitTrustAnchorData::kObjKindCertificate;
}

}  // namespace

CCH_ImplApiBotanNUVA_InitTrustAnchor::CCH_ImplApiBotanNUVA_InitTrustAnchor(CryptoWrapper crypto_wrapper)
    : m_category(1),
      m_kind("_"),
      m_crypto_wrapper(std::move(crypto_wrapper)),
      m_logger(ara::log::CreateLogger("2TAH", "CCH Impl Api Botan NUVA Init Trust Anchor")) {}

void CCH_ImplApiBotanNUVA_InitTrustAnchor::BuildInitTrustAnchorIdx() {
    const std::lock_guard<std::mutex> data_lock(m_mutex_data);
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (std::size_t p = 0; p < m_ita_data.size(); ++p) {
        // Position 0 becomes key id 10 and position 5 becomes 15.
        m_ita_data[p].m_key_id = static_cast<INIT_TRUST_ANCH_ELEMENT_KEY_ID>(kFirstAnchorKeyId + p);
    }
    // Has to follow the loop, because the conditions find their elements by key id. Both locks are
    // already held, so nothing called from here may take them again.
    BuildCustomConditions();
}

// Either CA root is enough. Both lose their mandatory flag, since a mandatory element has to be
// valid by itself, and the group then demands at least one of the two.
void CCH_ImplApiBotanNUVA_InitTrustAnchor::BuildCustomConditions() {
    std::set<INIT_TRUST_ANCH_ELEMENT_KEY_ID> ca_roots{pnc::pnc_utilities::E_ITA_KEY_ID_OEMRootCACrt_1,
                                                      pnc::pnc_utilities::E_ITA_KEY_ID_OEMRootCACrt_2};
    SetElementMandatory(pnc::pnc_utilities::E_ITA_KEY_ID_OEMRootCACrt_1, false);
    SetElementMandatory(pnc::pnc_utilities::E_ITA_KEY_ID_OEMRootCACrt_2, false);
    m_groups_atleastone.push_front(std::move(ca_roots));
}

// A key id that no element carries is ignored without notice.
void CCH_ImplApiBotanNUVA_InitTrustAnchor::SetElementMandatory(INIT_TRUST_ANCH_ELEMENT_KEY_ID&& key_id,
                                                               bool&& mandatory) {
    for (CInitTrustAnchorData& element : m_ita_data) {
        if (element.m_key_id == key_id) {
            element.m_mandatory = mandatory;
            return;
        }
    }
}

void CCH_ImplApiBotanNUVA_InitTrustAnchor::BuildAndCheckStoreInitTrustAnchorLabels() {
    const std::lock_guard<std::mutex> data_lock(m_mutex_data);
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (std::size_t p = 0; p < m_ita_data.size(); ++p) {
        // Position 2 gets "1_12". The sum is a number, so std::to_string writes its digits, and
        // the suffix equals the key id given to the same position.
        m_ita_data[p].m_label = std::to_string(m_category) + m_kind + std::to_string(kFirstAnchorKeyId + p);
    }
}

void CCH_ImplApiBotanNUVA_InitTrustAnchor::Refresh_InitTrustAnchorCrtsRef() {
    // Held throughout so that refreshes and the two builders cannot overlap; otherwise the move at
    // the end could undo what a builder had set.
    const std::lock_guard<std::mutex> data_lock(m_mutex_data);
    InitTrustAnchorElements elements;
    {
        const std::lock_guard<std::mutex> view_lock(m_mutex_view);
        elements = m_ita_data;
    }
    // Each step builds on the one before: validity needs presence, and certificate bytes are read
    // only for valid elements. The copy carries labels, kinds and key ids along, which the steps
    // need.
    ResetAllInitTrustAnchorCrtsData(elements);
    CheckWhichInitTrustAnchorArePresentInStore_ByLabel(elements);
    CheckInitTrustAnchorValidities(elements);
    BuildInitTrustAnchorElementsRef(elements);

    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    m_ita_data = std::move(elements);
}

void CCH_ImplApiBotanNUVA_InitTrustAnchor::ResetAllInitTrustAnchorCrtsData(InitTrustAnchorElements& elements) {
    for (CInitTrustAnchorData& element : elements) {
        element.Reset();
    }
}

void CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckWhichInitTrustAnchorArePresentInStore_ByLabel(
    InitTrustAnchorElements& elements) {
    m_logger.LogInfo()
        << "CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckWhichInitTrustAnchorArePresentInStore_ByLabel - ORTA elements:";
    const TeeConnectionScope connection(m_crypto_wrapper);
    if (!connection.Connected()) {
        // Leaves the presence copied from the previous refresh in place, so a lost connection does
        // not make elements look removed.
        return;
    }
    // Looked up label by label: the class-wide inventory never lists them.
    for (CInitTrustAnchorData& element : elements) {
        element.m_present = IsCertificate(element)
                                ? m_crypto_wrapper->CheckIfCertificatePresentInStore_ByLabel(element.m_label)
                                : m_crypto_wrapper->CheckIfPrivateKeyPresentInStore_ByLabel(element.m_label);
    }
}

void CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckInitTrustAnchorValidities(InitTrustAnchorElements& elements) {
    const TeeConnectionScope connection(m_crypto_wrapper);
    if (!connection.Connected()) {
        m_logger.LogInfo() << "CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckInitTrustAnchorValidities FAILED because "
                              "of some issue with the TEE connection!";
        return;
    }
    // One answer serves the whole loop, so the certificates are all judged on the same basis.
    const bool authentic_time = AuthenticTimeAvailable();
    for (CInitTrustAnchorData& element : elements) {
        if (!IsCertificate(element)) {
            // A private key carries no dates, so being present is enough, even without authentic
            // time.
            element.m_valid = element.m_present;
        } else if (authentic_time) {
            // An absent certificate is not valid and is not looked up in the token again.
            element.m_valid = element.m_present && m_crypto_wrapper->CheckX509CrtValidity(element.m_label);
        } else {
            // Without authentic time no certificate counts as valid. Only those that are present
            // are logged, since an absent one fails anyway.
            element.m_valid = false;
            if (element.m_present) {
                m_logger.LogInfo() << "CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckInitTrustAnchorValidities FAILED - "
                                      "because authtime not available -> label: "
                                   << element.m_label;
            }
        }
    }
}

void CCH_ImplApiBotanNUVA_InitTrustAnchor::BuildInitTrustAnchorElementsRef(InitTrustAnchorElements& elements) {
    const TeeConnectionScope connection(m_crypto_wrapper);
    for (CInitTrustAnchorData& element : elements) {
        // A certificate that cannot be read is not valid, also when the token
        // went away between the validity and the data step.
        if (IsCertificate(element) && element.m_valid) {
            element.m_valid =
                connection.Connected() && ReadCertificateDer(m_crypto_wrapper, element.m_label, element.m_raw);
        }
    }
}

bool CCH_ImplApiBotanNUVA_InitTrustAnchor::ExistAllInitTrustAnchorCrts() const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // Guards against a set without any mandatory element: the loop would then find no fault, and
    // the result has to be false all the same.
    bool some_mandatory = false;
    for (const CInitTrustAnchorData& element : m_ita_data) {
        if (!element.m_mandatory) {
            continue;
        }
        some_mandatory = true;
        if (!element.m_valid) {
            return false;
        }
    }
    // With 10, 11, 14 and 15 valid, root 13 alone completes the set; with neither 12 nor 13 valid
    // the result is false.
    return CheckGroupsRelation_atleastone() && some_mandatory;
}

bool CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckGroupsRelation_atleastone() const {
    for (const auto& group : m_groups_atleastone) {
        // An empty group sets no condition. Without this test it would fail the whole check, since
        // no member could be valid.
        if (!group.empty() && !CheckSingleGroupRelation_atleastone(group)) {
            return false;
        }
    }
    return true;
}

bool CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckSingleGroupRelation_atleastone(
    const std::set<INIT_TRUST_ANCH_ELEMENT_KEY_ID>& group) const {
    for (const INIT_TRUST_ANCH_ELEMENT_KEY_ID key_id : group) {
        // Uses the helper that does not lock, because ExistAllInitTrustAnchorCrts already holds
        // the view lock.
        if (IsElementValid(key_id)) {
            return true;
        }
    }
    return false;
}

bool CCH_ImplApiBotanNUVA_InitTrustAnchor::Get_ITACrt_by_KeyId(INIT_TRUST_ANCH_ELEMENT_KEY_ID&& key_id,
                                                               std::vector<std::uint8_t>& der) const {
    // Cleared before any test, so that a failed call cannot leave the caller with bytes from an
    // earlier one.
    der.clear();
    // The private key never leaves the token.
    if (key_id == pnc::pnc_utilities::E_ITA_KEY_ID_ECU_PK) {
        return false;
    }
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (const CInitTrustAnchorData& element : m_ita_data) {
        if (element.m_valid && element.m_key_id == key_id) {
            der = element.m_raw;
            // An element that is valid but has no bytes still counts as a failure, so true means
            // that there is a certificate in the output.
            return !der.empty();
        }
    }
    return false;
}

bool CCH_ImplApiBotanNUVA_InitTrustAnchor::Get_ITACrt_AvailableCARootCrt_Id(
    std::forward_list<INIT_TRUST_ANCH_ELEMENT_KEY_ID>& key_ids) const {
    key_ids.clear();
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (const INIT_TRUST_ANCH_ELEMENT_KEY_ID key_id :
         {pnc::pnc_utilities::E_ITA_KEY_ID_OEMRootCACrt_1, pnc::pnc_utilities::E_ITA_KEY_ID_OEMRootCACrt_2}) {
        if (IsElementValid(key_id)) {
            // Adding at the front turns the order of the loop round, so with both roots valid the
            // list is 13, 12.
            key_ids.push_front(key_id);
        }
    }
    return !key_ids.empty();
}

bool CCH_ImplApiBotanNUVA_InitTrustAnchor::Get_ITAElement_Label_by_KeyId(const std::uint8_t& key_id,
                                                                         std::string& label) const {
    label.clear();
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // No range check is needed here: ids such as 9 or 16 match no element once the ids are built.
    // The label is given even when the element is not present.
    const CInitTrustAnchorData* element = FindElement(key_id);
    if (element == nullptr || element->m_label.empty()) {
        return false;
    }
    label = element->m_label;
    return true;
}

bool CCH_ImplApiBotanNUVA_InitTrustAnchor::ExistElementByKeyId_ITAData(const std::uint8_t& key_id,
                                                                       bool& present) const {
    const bool known_key_id = key_id >= kFirstAnchorKeyId && key_id <= kLastAnchorKeyId;
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // Key id 12 without its object gives true with present false; key id 20 gives false, also with
    // present false. The return value alone separates a missing element from an unknown id.
    const CInitTrustAnchorData* element = known_key_id ? FindElement(key_id) : nullptr;
    present = element != nullptr && element->m_present;
    return known_key_id;
}

// The locking form of IsElementValid for outside callers. Code that already holds m_mutex_view has
// to call the inner one, as locking a std::mutex twice in one thread is not allowed.
bool CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckITA_ElementIsValid(const INIT_TRUST_ANCH_ELEMENT_KEY_ID& key_id) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    return IsElementValid(key_id);
}

// The pointer leads into m_ita_data and is good only while the caller keeps the view lock, since a
// refresh replaces the contents.
const CCH_ImplApiBotanNUVA_Base::CInitTrustAnchorData* CCH_ImplApiBotanNUVA_InitTrustAnchor::FindElement(
    std::uint8_t key_id) const {
    for (const CInitTrustAnchorData& element : m_ita_data) {
        if (element.m_key_id == key_id) {
            return &element;
        }
    }
    return nullptr;
}

// An unknown key id gives false, the same as an element that is not valid.
bool CCH_ImplApiBotanNUVA_InitTrustAnchor::IsElementValid(std::uint8_t key_id) const {
    for (const CInitTrustAnchorData& element : m_ita_data) {
        if (element.m_key_id == key_id && element.m_valid) {
            return true;
        }
    }
    return false;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
