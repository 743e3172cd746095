/*
 * Keeps the root CA slots of both environments in step with the token and moves a send mark
 * through the valid ones. BuildAndCheckStoreCertificatesLabels has to run first, because a refresh
 * finds certificates by label. Refresh_CertificatesRef copies the records, then resets, looks up,
 * validates and reads them without the view lock, and publishes the result in one step. Each stage
 * narrows the one before: only installed slots can become valid, and only valid slots are read.
 * Marks and queries work on the published records under m_mutex_view and never reach the token.
 */
#include "crypto/CCH_ImplApiBotanNUVA_Certificates.h"

#include <iterator>
#include <utility>

#include "crypto/TeeConnectionScope.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

using pnc::pnc_utilities::E_CET_PE;
using pnc::pnc_utilities::E_CET_V2G;
using pnc::pnc_utilities::ECertificateEnvironmetType;

namespace {

// Also serves as the "none" result of the searches below, being one past the last index. It must
// equal the size of CertificateSlots, since the loops index the arrays up to it.
constexpr std::size_t kSlotCount = 5;
// Send positions of the PE slots follow the five V2G positions.
constexpr std::uint8_t kFirstPositionV2g = 1;
// PE index 0 gives position 6 and index 4 gives position 10.
constexpr std::uint8_t kFirstPositionPe = 6;

// A mark counts only on a valid slot, so the searches built on this never select a slot whose
// certificate could not be validated or read.
bool IsMarked(const CCH_ImplApiBotanNUVA_Base::SCertificateDataX& slot) {
    return slot.m_valid && slot.m_marked_to_send;
}

// Index of the first marked slot, kSlotCount when none is.
std::size_t FirstMarked(const CCH_ImplApiBotanNUVA_Base::CertificateSlots& slots) {
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        if (IsMarked(slots[k])) {
            return k;
        }
    }
    return kSlotCount;
}

// Index of the first valid slot at or after `from`, kSlotCount when none is.
std::size_t FirstValidFrom(const CCH_ImplApiBotanNUVA_Base::CertificateSlots& slots, std::size_t from) {
    // A start of kSlotCount is allowed and finds nothing. Callers can therefore pass marked + 1
    // even for the last slot: index 4 gives 5, and the loop does not run.
    for (std::size_t k = from; k < kSlotCount; ++k) {
        if (slots[k].m_valid) {
            return k;
        }
    }
    return kSlotCount;
}

// Marks the first valid slot at or after `from`; false when there is none.
bool MarkFirstValidFrom(CCH_ImplApiBotanNUVA_Base::CertificateSlots& slots, std::size_t from) {
    const std::size_t next = FirstValidFrom(slots, from);
    if (next == kSlotCount) {
        return false;
    }
    // Other marks stay as they are. To keep a single mark, the caller clears the old one before
    // calling this.
    slots[next].m_marked_to_send = true;
    return true;
}

}  // namespace

CCH_ImplApiBotanNUVA_Certificates::CCH_ImplApiBotanNUVA_Certificates(CryptoWrapper crypto_wrapper)
    : m_category(5),
      m_kind_pe("_1"),
      m_kind_v2g("_2"),
      m_crypto_wrapper(std::move(crypto_wrapper)),
      m_logger(ara::log::CreateLogger("2ABC", "CCH Impl Api Botan NUVA Certificates")) {}

void CCH_ImplApiBotanNUVA_Certificates::BuildAndCheckStoreCertificatesLabels() {
    // Holding this lock keeps the build out of a running refresh, which would otherwise publish
    // its older copy over the new labels.
    const std::lock_guard<std::mutex> data_lock(m_mutex_data);
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        const std::string slot_number = std::to_string(k + 1);
        // to_string turns the number 5 into the text "5"; appending the std::uint8_t itself would
        // add the character with code 5. For k = 0 the V2G label becomes "5_21" and the PE label
        // "5_11", so labels count from 1 while m_idx counts from 0.
        m_crt_data_v2g[k].m_label = std::to_string(m_category) + m_kind_v2g + slot_number;
        m_crt_data_v2g[k].m_idx = static_cast<std::uint8_t>(k);
        m_crt_data_pe[k].m_label = std::to_string(m_category) + m_kind_pe + slot_number;
        m_crt_data_pe[k].m_idx = static_cast<std::uint8_t>(k);
    }
}

void CCH_ImplApiBotanNUVA_Certificates::Refresh_CertificatesRef(bool reread_token) {
    const std::lock_guard<std::mutex> data_lock(m_mutex_data);
    CertificateSlots v2g;
    CertificateSlots pe;
    {
        const std::lock_guard<std::mutex> view_lock(m_mutex_view);
        // The assignment also brings labels, indexes and environment tags. The tags matter for pe,
        // whose default-built slots are tagged V2G until this copy.
        v2g = m_crt_data_v2g;
        pe = m_crt_data_pe;
    }
    // Must come before the presence step, which may return early. The cleared flags then leave
    // every slot not installed, and the later steps make none valid.
    ResetAllCertifDataAndSlotsX(v2g, pe);
    CheckWhichCertificatesArePresentInStore_ByObjType(reread_token, v2g, pe);
    CheckCertificatesValiditiesX(v2g, pe);
    BuildCertificatesDataAndHashValues(v2g, pe);

    // The view lock was released during the slow token work, so readers kept seeing the previous
    // records. Records and bit sets are replaced under this one lock and always agree. Marks set
    // in the meantime are overwritten by the cleared ones.
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    m_crt_data_v2g = std::move(v2g);
    m_crt_data_pe = std::move(pe);
    RefreshSlotsX();
}

void CCH_ImplApiBotanNUVA_Certificates::CheckWhichCertificatesArePresentInStore_ByObjType(const bool& reread_token,
                                                                                          CertificateSlots& v2g,
                                                                                          CertificateSlots& pe) {
    // Without a re-read, the lists from the last one are used. If there has been none, they are
    // empty and no slot counts as installed.
    if (reread_token && !ReReadTokenInventory(m_crypto_wrapper)) {
        return;
    }
    for (CertificateSlots* slots : {&v2g, &pe}) {
        for (SCertificateDataX& slot : *slots) {
            slot.m_installed = InventoryHolds(m_labels_certificates, slot.m_label);
        }
    }
}

void CCH_ImplApiBotanNUVA_Certificates::CheckCertificatesValiditiesX(CertificateSlots& v2g, CertificateSlots& pe) {
    CheckCertificatesValiditiesEnv(v2g);
    CheckCertificatesValiditiesEnv(pe);
}

void CCH_ImplApiBotanNUVA_Certificates::CheckCertificatesValiditiesEnv(CertificateSlots& slots) {
    const TeeConnectionScope connection(m_crypto_wrapper);
    if (!connection.Connected()) {
        m_logger.LogInfo() << "CCH_ImplApiBotanNUVA_Certificates::CheckCertificatesValiditiesEnv FAILED because of "
                              "some issue with the TEE connection!";
        // The slots keep the m_valid = false they got from the reset at the start of the refresh.
        return;
    }
    // Asked once per environment, so its five slots are judged on the same answer.
    const bool authentic_time = AuthenticTimeAvailable();
    for (SCertificateDataX& slot : slots) {
        if (!authentic_time) {
            slot.m_valid = false;
            // Empty slots are passed over in the log; only a certificate that is really there is
            // reported as unchecked.
            if (slot.m_installed) {
                m_logger.LogInfo() << "CCH_ImplApiBotanNUVA_Certificates::CheckCertificatesValiditiesEnv FAILED - "
                                      "authtime not available -> label: "
                                   << slot.m_label;
            }
            continue;
        }
        // The && keeps the token from being asked about a label that its inventory does not hold.
        slot.m_valid = slot.m_installed && m_crypto_wrapper->CheckX509CrtValidity(slot.m_label);
    }
}

void CCH_ImplApiBotanNUVA_Certificates::BuildCertificatesDataAndHashValues(CertificateSlots& v2g,
                                                                           CertificateSlots& pe) {
    BuildCertificatesDataAndHashValuesEnv(v2g);
    BuildCertificatesDataAndHashValuesEnv(pe);
}

void CCH_ImplApiBotanNUVA_Certificates::BuildCertificatesDataAndHashValuesEnv(CertificateSlots& slots) {
    const TeeConnectionScope connection(m_crypto_wrapper);
    for (SCertificateDataX& slot : slots) {
        // A certificate that cannot be read is not valid, also when the token
        // went away between the validity and the data pass.
        if (slot.m_valid) {
            // A failed read may leave partial output in the record. Clearing m_valid keeps it from
            // being handed out, because the getters for DER and fingerprint require a valid slot.
            slot.m_valid = connection.Connected() && m_crypto_wrapper->GetX509CrtDataAndHashValue(
                                                         slot.m_label, slot.m_raw_crt, slot.m_hash_value);
        }
    }
}

void CCH_ImplApiBotanNUVA_Certificates::RefreshSlotsX() {
    m_slots_v2g.reset();
    m_slots_pe.reset();
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        // Bits 5 to 7 of the eight-bit sets have no slot and stay zero.
        m_slots_v2g[k] = m_crt_data_v2g[k].m_valid;
        m_slots_pe[k] = m_crt_data_pe[k].m_valid;
    }
}

bool CCH_ImplApiBotanNUVA_Certificates::ResetAuthInterrogation_Certificates() {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    bool environments_intact = true;
    for (SCertificateDataX& slot : m_crt_data_v2g) {
        // The mark is cleared before the tag is checked and the loop never stops early, so a wrong
        // tag changes the result but leaves no mark behind.
        slot.m_marked_to_send = false;
        environments_intact = environments_intact && slot.m_env_type == E_CET_V2G;
    }
    for (SCertificateDataX& slot : m_crt_data_pe) {
        slot.m_marked_to_send = false;
        environments_intact = environments_intact && slot.m_env_type == E_CET_PE;
    }
    return environments_intact;
}

// Earlier marks are not cleared here, so call ResetAuthInterrogation_Certificates before starting
// a new walk. A PE slot is marked only when no V2G slot is valid.
bool CCH_ImplApiBotanNUVA_Certificates::MarkFirstCertificateToSend_ref() {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    return MarkFirstValidFrom(m_crt_data_v2g, 0) || MarkFirstValidFrom(m_crt_data_pe, 0);
}

bool CCH_ImplApiBotanNUVA_Certificates::MarkNextCertificateToSend_ref() {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // The short circuit matters: when the V2G half moves the mark over to PE it returns true, and
    // the PE half must not run as well or it would skip that slot.
    return MarkNextCertificateToSend_ref_v2g_pe() || MarkNextCertificateToSend_ref_pe();
}

bool CCH_ImplApiBotanNUVA_Certificates::MarkNextCertificateToSend_ref_v2g_pe() {
    const std::size_t marked = FirstMarked(m_crt_data_v2g);
    if (marked == kSlotCount) {
        return false;
    }
    m_crt_data_v2g[marked].m_marked_to_send = false;
    // With V2G slots 2 and 4 and PE slot 1 valid, the mark visits positions 2, 4 and 6. Leaving
    // V2G index 3, the search from index 4 finds nothing, so PE index 0 is marked.
    if (!MarkFirstValidFrom(m_crt_data_v2g, marked + 1)) {
        MarkFirstValidFrom(m_crt_data_pe, 0);
    }
    // True says that a marked slot was left, not that another one was found, so the result of the
    // PE search is ignored.
    return true;
}

bool CCH_ImplApiBotanNUVA_Certificates::MarkNextCertificateToSend_ref_pe() {
    const std::size_t marked = FirstMarked(m_crt_data_pe);
    if (marked == kSlotCount) {
        return false;
    }
    m_crt_data_pe[marked].m_marked_to_send = false;
    // If no later PE slot is valid, nothing stays marked and the walk is over.
    MarkFirstValidFrom(m_crt_data_pe, marked + 1);
    return true;
}

// Use this to detect the end of a walk, as MarkNextCertificateToSend_ref still returns true when
// it steps off the last slot.
bool CCH_ImplApiBotanNUVA_Certificates::ExistCertificateMarkedToSend_ref() const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    return FirstMarked(m_crt_data_v2g) != kSlotCount || FirstMarked(m_crt_data_pe) != kSlotCount;
}

bool CCH_ImplApiBotanNUVA_Certificates::CertificateMarkedToSend_IsLastOne_ref() const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const std::size_t marked_v2g = FirstMarked(m_crt_data_v2g);
    if (marked_v2g != kSlotCount) {
        // A marked V2G slot is last only if no valid slot follows in either environment. With V2G
        // slot 2 marked and PE slot 3 valid the answer is false; once the mark is on PE slot 3, it
        // is true.
        return FirstValidFrom(m_crt_data_v2g, marked_v2g + 1) == kSlotCount &&
               FirstValidFrom(m_crt_data_pe, 0) == kSlotCount;
    }
    const std::size_t marked_pe = FirstMarked(m_crt_data_pe);
    return marked_pe == kSlotCount || FirstValidFrom(m_crt_data_pe, marked_pe + 1) == kSlotCount;
}

bool CCH_ImplApiBotanNUVA_Certificates::GetMarkedCertificate_IdxPos_1_10_ref(std::uint8_t& position) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const std::size_t marked_v2g = FirstMarked(m_crt_data_v2g);
    if (marked_v2g != kSlotCount) {
        // Index 2 becomes position 3 here, and position 8 in the PE branch below.
        position = static_cast<std::uint8_t>(m_crt_data_v2g[marked_v2g].m_idx + kFirstPositionV2g);
        return true;
    }
    const std::size_t marked_pe = FirstMarked(m_crt_data_pe);
    if (marked_pe != kSlotCount) {
        position = static_cast<std::uint8_t>(m_crt_data_pe[marked_pe].m_idx + kFirstPositionPe);
        return true;
    }
    return false;
}

bool CCH_ImplApiBotanNUVA_Certificates::GetMarkedCertificate_ByteRawData_ref(std::vector<std::uint8_t>& der) const {
    der.clear();
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (const CertificateSlots* slots : {&m_crt_data_v2g, &m_crt_data_pe}) {
        const std::size_t marked = FirstMarked(*slots);
        if (marked != kSlotCount) {
            // Copied under the lock, so the caller's bytes stay intact when a later refresh
            // replaces the records.
            der = (*slots)[marked].m_raw_crt;
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> CCH_ImplApiBotanNUVA_Certificates::GetCertificateHashValue_V2G_ref(
    pnc::pnc_utilities::ECertificateSlotIdx_V2G&& index) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // The range check has to come first: the bit set has eight bits but the array five slots, and
    // operator[] checks neither.
    if (index >= kSlotCount || !m_slots_v2g[index]) {
        return {};
    }
    return m_crt_data_v2g[index].m_hash_value;
}

std::vector<std::uint8_t> CCH_ImplApiBotanNUVA_Certificates::GetCertificateHashValue_PE_ref(
    pnc::pnc_utilities::ECertificateSlotIdx_PE&& index) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    if (index >= kSlotCount || !m_slots_pe[index]) {
        return {};
    }
    return m_crt_data_pe[index].m_hash_value;
}

bool CCH_ImplApiBotanNUVA_Certificates::Crt_ExistAtLeastOneRootCACertificatesValid_byEnvType(
    ECertificateEnvironmetType&& env_type) const {
    return AnySlotWith(env_type, &SCertificateDataX::m_valid);
}

bool CCH_ImplApiBotanNUVA_Certificates::Crt_ExistAtLeastOneRootCACertificatesInstalled_byEnvType(
    ECertificateEnvironmetType&& env_type) const {
    // Counts stored certificates even if they are expired or could not be checked for lack of
    // authentic time, so this can be true while the query for valid ones is false.
    return AnySlotWith(env_type, &SCertificateDataX::m_installed);
}

bool CCH_ImplApiBotanNUVA_Certificates::Get_CaRootCrt_Label_by_KeyId(ECertificateEnvironmetType&& env_type,
                                                                     const std::uint8_t& slot_index,
                                                                     std::string& label) const {
    label.clear();
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const CertificateSlots* slots = SlotsOf(env_type);
    if (slots == nullptr) {
        return false;
    }
    for (const SCertificateDataX& slot : *slots) {
        // Matches the zero-based m_idx, not the number in the label: V2G index 0 yields "5_21".
        // Until the labels are built every m_idx is 0, so index 0 meets an empty label and the
        // result is false.
        if (slot.m_idx == slot_index) {
            label = slot.m_label;
            return !label.empty();
        }
    }
    return false;
}

void CCH_ImplApiBotanNUVA_Certificates::GetInstalledCARootCrt_Labels(ECertificateEnvironmetType&& env_type,
                                                                     std::forward_list<std::string>& labels) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const CertificateSlots* slots = SlotsOf(env_type);
    if (slots == nullptr) {
        return;
    }
    for (const SCertificateDataX& slot : *slots) {
        if (slot.m_installed) {
            // The list is not cleared first, so calls for both environments can collect into one
            // list. With V2G slots 1 and 3 installed, "5_23" and "5_21" end up ahead of the
            // earlier entries.
            labels.push_front(slot.m_label);
        }
    }
}

bool CCH_ImplApiBotanNUVA_Certificates::GetAllCARootCrt_Labels(ECertificateEnvironmetType&& env_type,
                                                               std::forward_list<std::string>& labels) const {
    labels.clear();
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const CertificateSlots* slots = SlotsOf(env_type);
    if (slots == nullptr) {
        return false;
    }
    // Slot 1 first: container installation stores its first certificate there.
    auto tail = labels.before_begin();
    for (const SCertificateDataX& slot : *slots) {
        // insert_after returns the new element, so moving tail along appends in slot order;
        // push_front would reverse it.
        tail = labels.insert_after(tail, slot.m_label);
    }
    // forward_list has no size(), hence the distance. Only entries are counted, not their content,
    // so the labels must have been built before.
    return std::distance(labels.begin(), labels.end()) == static_cast<std::ptrdiff_t>(kSlotCount);
}

bool CCH_ImplApiBotanNUVA_Certificates::GetAvailable_CARootCrt_Idx(
    ECertificateEnvironmetType&& env_type, std::forward_list<std::uint8_t>& slot_indexes) const {
    slot_indexes.clear();
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const CertificateSlots* slots = SlotsOf(env_type);
    if (slots == nullptr) {
        return false;
    }
    for (const SCertificateDataX& slot : *slots) {
        if (slot.m_valid) {
            // Valid slots with indexes 0 and 3 come out as 3, 0.
            slot_indexes.push_front(slot.m_idx);
        }
    }
    return !slot_indexes.empty();
}

bool CCH_ImplApiBotanNUVA_Certificates::AnySlotWith(ECertificateEnvironmetType env_type,
                                                     bool SCertificateDataX::*flag) const {
    // Takes the view lock itself, so a caller must not already hold it: std::mutex cannot be
    // locked twice by one thread.
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const CertificateSlots* slots = SlotsOf(env_type);
    if (slots == nullptr) {
        return false;
    }
    for (const SCertificateDataX& slot : *slots) {
        if (slot.*flag) {
            return true;
        }
    }
    return false;
}

// Takes no lock and returns a pointer into the live records. Callers hold m_mutex_view for as long
// as they use it, since a refresh overwrites those records when it publishes.
const CCH_ImplApiBotanNUVA_Base::CertificateSlots* CCH_ImplApiBotanNUVA_Certificates::SlotsOf(
    ECertificateEnvironmetType env_type) const {
    switch (env_type) {
        case E_CET_V2G:
            return &m_crt_data_v2g;
        case E_CET_PE:
            return &m_crt_data_pe;
        default:
            return nullptr;
    }
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
