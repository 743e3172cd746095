/*
 * Keeps one record for each contract slot and answers queries from those records instead of asking
 * the token each time. The index and label builders have to run before the first refresh, because
 * the refresh finds objects by label. A refresh works on a private copy under m_mutex_data and
 * takes m_mutex_view only to copy the records out and to put them back, so queries do not wait for
 * token access. Offering a contract means reading the certificates of the first available slot and
 * then marking it sent, which also makes its key the active one. Where both mutexes are held,
 * m_mutex_data is taken first.
 */
#include "crypto/CCH_ImplApiBotanNUVA_Contracts.h"

#include <utility>

#include "crypto/TeeConnectionScope.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

using pnc::pnc_utilities::CONTRACT_ELEMENT_TYPE;
using pnc::pnc_utilities::cryptolib_objects::ECryptolibObjectType;

namespace {

// The exist, read and mark calls all go through this one test, so between changes they agree on
// which slot comes first.
bool IsAvailable(const CCH_ImplApiBotanNUVA_Base::CContractData& contract) {
    return contract.m_valid && !contract.m_sent;
}

}  // namespace

CCH_ImplApiBotanNUVA_Contracts::CCH_ImplApiBotanNUVA_Contracts(CryptoWrapper crypto_wrapper)
    : m_category(5),
      m_kind_mo_sub1_ca("_3"),
      m_kind_mo_sub2_ca("_4"),
      m_kind_crt("_5"),
      m_kind_priv_key("_6"),
      m_crypto_wrapper(std::move(crypto_wrapper)),
      m_logger(ara::log::CreateLogger("2ACC", "CCH Impl Api Botan NUVA Contracts")) {}

void CCH_ImplApiBotanNUVA_Contracts::BuildContractsIdx() {
    // m_mutex_data keeps this from running during a refresh, whose final move would overwrite the
    // change with its older copy.
    const std::lock_guard<std::mutex> data_lock(m_mutex_data);
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (std::size_t p = 0; p < m_contract_data.size(); ++p) {
        // The index equals the position in the array. FindContract searches by m_idx while the
        // refresh addresses slots by position, so the two have to stay equal.
        m_contract_data[p].m_idx = static_cast<std::uint8_t>(p);
    }
}

void CCH_ImplApiBotanNUVA_Contracts::BuildAndCheckStoreContractsLabels() {
    const std::lock_guard<std::mutex> data_lock(m_mutex_data);
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // std::to_string turns the small integer into digits; appending the std::uint8_t itself would
    // add a character with that code.
    const std::string category = std::to_string(m_category);
    for (std::size_t p = 0; p < m_contract_data.size(); ++p) {
        const std::string slot = std::to_string(p);
        CContractData& contract = m_contract_data[p];
        // Slot 7 gets "5_37", "5_47", "5_57" and "5_67": category, kind, then slot number.
        contract.m_label_mo_sub1_ca = category + m_kind_mo_sub1_ca + slot;
        contract.m_label_mo_sub2_ca = category + m_kind_mo_sub2_ca + slot;
        contract.m_label_crt = category + m_kind_crt + slot;
        contract.m_label_priv_key = category + m_kind_priv_key + slot;
    }
}

void CCH_ImplApiBotanNUVA_Contracts::Refresh_ContractsRef(bool reread_token) {
    // Held for the whole refresh, so two refreshes run one after the other and neither publishes
    // over the work of the other.
    const std::lock_guard<std::mutex> data_lock(m_mutex_data);
    ContractSlots contracts;
    {
        const std::lock_guard<std::mutex> view_lock(m_mutex_view);
        contracts = m_contract_data;
    }
    // The order of the steps matters: validity is checked only for slots found installed, and
    // certificate data is read only for slots found valid. The labels have to survive the reset,
    // since each later step looks objects up by them.
    ResetAllContractsData(contracts);
    CheckWhichContractsArePresentInStore_ByObjType(reread_token, contracts);
    const std::bitset<10> found_not_valid = CheckContractsValidities(contracts);
    BuildContractsElementsData(contracts);

    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // The active mark may have moved while the token was read; the refresh
    // only takes it from slots that its validity check found not valid.
    for (std::size_t p = 0; p < contracts.size(); ++p) {
        // The mark comes from the live records, not from the copy. If slot 2 was active when the
        // copy was made and slot 4 was marked meanwhile, slot 4 stays active unless this check
        // found it not valid. This has to happen before the move below replaces the live records.
        contracts[p].m_active = m_contract_data[p].m_active && !found_not_valid[p];
    }
    // All slots change in one step under the view lock, so a query sees either the old set or the
    // new one, never a mix.
    m_contract_data = std::move(contracts);
}

void CCH_ImplApiBotanNUVA_Contracts::ResetAllContractsData(ContractSlots& contracts) {
    for (CContractData& contract : contracts) {
        contract.Reset();
    }
}

void CCH_ImplApiBotanNUVA_Contracts::CheckWhichContractsArePresentInStore_ByObjType(const bool& reread_token,
                                                                                    ContractSlots& contracts) {
    // Without a re-read the lookup uses the inventory as it stands. When a requested re-read
    // fails, the slots keep the presence that the reset left them with.
    if (reread_token && !ReReadTokenInventory(m_crypto_wrapper)) {
        return;
    }
    for (CContractData& contract : contracts) {
        // The order sub1, sub2, contract certificate, private key is fixed: the structured
        // bindings here and in the queries below unpack the fields by position.
        contract.m_objects_present = {InventoryHolds(m_labels_certificates, contract.m_label_mo_sub1_ca),
                                      InventoryHolds(m_labels_certificates, contract.m_label_mo_sub2_ca),
                                      InventoryHolds(m_labels_certificates, contract.m_label_crt),
                                      InventoryHolds(m_labels_private_keys, contract.m_label_priv_key)};
        const auto& [sub1, sub2, crt, key] = contract.m_objects_present;
        // All four objects are needed. Three certificates without their private key do not make an
        // installed contract, so the slot cannot become valid, yet its objects are still recorded
        // as present.
        contract.m_installed = sub1 && sub2 && crt && key;
    }
}

std::bitset<10> CCH_ImplApiBotanNUVA_Contracts::CheckContractsValidities(ContractSlots& contracts) {
    std::bitset<10> found_not_valid;
    const TeeConnectionScope connection(m_crypto_wrapper);
    if (!connection.Connected()) {
        m_logger.LogInfo() << "CCH_ImplApiBotanNUVA_Contracts::CheckContractsValidities FAILED because of some issue "
                              "with the TEE connection!";
        // The empty set means that nothing was checked, not that all slots are valid. Active marks
        // therefore survive a lost connection.
        return found_not_valid;
    }
    // Asked once before the loop, so all slots of one refresh are judged on the same basis.
    const bool authentic_time = AuthenticTimeAvailable();
    for (std::size_t p = 0; p < contracts.size(); ++p) {
        CContractData& contract = contracts[p];
        if (authentic_time) {
            // Evaluation stops at the first failure, so a slot that is not installed costs no
            // token call. The private key has no check of its own here; its presence is already
            // part of m_installed.
            contract.m_valid = contract.m_installed &&
                               m_crypto_wrapper->CheckX509CrtValidity(contract.m_label_mo_sub1_ca) &&
                               m_crypto_wrapper->CheckX509CrtValidity(contract.m_label_mo_sub2_ca) &&
                               m_crypto_wrapper->CheckX509CrtValidity(contract.m_label_crt);
        } else {
            // Without authentic time no slot counts as valid, so the refresh also takes away the
            // active mark. Only installed slots are logged, with one line for each of their three
            // certificates.
            contract.m_valid = false;
            if (contract.m_installed) {
                for (const std::string* label :
                     {&contract.m_label_mo_sub1_ca, &contract.m_label_mo_sub2_ca, &contract.m_label_crt}) {
                    m_logger.LogInfo() << "CCH_ImplApiBotanNUVA_Contracts::CheckContractsValidities FAILED - because "
                                          "authtime not available -> label: "
                                       << *label;
                }
            }
        }
        // Empty slots are set here too, since a slot that is not installed is not valid.
        found_not_valid[p] = !contract.m_valid;
    }
    return found_not_valid;
}

// This step can only withdraw validity, never grant it. A slot that fails here is not in the set
// from the validity check, so it keeps its active mark; ActiveContract passes over it until a
// later refresh can read it again.
void CCH_ImplApiBotanNUVA_Contracts::BuildContractsElementsData(ContractSlots& contracts) {
    const TeeConnectionScope connection(m_crypto_wrapper);
    for (CContractData& contract : contracts) {
        if (!contract.m_valid) {
            continue;
        }
        // A certificate that cannot be read is not valid, also when the token
        // went away between the validity and the data step.
        contract.m_valid =
            connection.Connected() &&
            ReadCertificateDer(m_crypto_wrapper, contract.m_label_mo_sub1_ca, contract.m_raw_mo_sub1_ca) &&
            ReadCertificateDer(m_crypto_wrapper, contract.m_label_mo_sub2_ca, contract.m_raw_mo_sub2_ca);
        if (!contract.m_valid) {
            continue;
        }
        contract.m_emaid.clear();
        contract.m_subj_comm_name.clear();
        std::string serial_number = "no_serrial_number";  // a contract's serial number is never kept
        // The contract certificate and the names taken from it come from one call, whose result
        // decides the slot's validity. A slot that is valid after this step has had all three
        // certificates read.
        contract.m_valid = m_crypto_wrapper->GetX509CrtData_byLabel(
            contract.m_label_crt, contract.m_raw_crt, contract.m_emaid, contract.m_subj_comm_name, serial_number);
    }
}

bool CCH_ImplApiBotanNUVA_Contracts::ResetAuthInterrogation_Contracts() {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (CContractData& contract : m_contract_data) {
        // Only the sent marks go. The active mark stays, so the key chosen last remains usable
        // while the contracts are offered again from the lowest slot.
        contract.m_sent = false;
    }
    return true;
}

// The answer holds only while the lock is held. A refresh or a mark may follow at once, so the
// result of the later read or mark call has to be checked as well.
bool CCH_ImplApiBotanNUVA_Contracts::CCrt_ExistContractsAvailableToSend_ref() const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    return FirstAvailableContract() != nullptr;
}

// With slots 0, 3 and 7 valid and unsent, three calls mark them in that order and the active mark
// moves along. A fourth call returns false and leaves slot 7 active.
bool CCH_ImplApiBotanNUVA_Contracts::CCrt_MarkTheFirstAvailableContract_Sent_ref() {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (CContractData& contract : m_contract_data) {
        if (IsAvailable(contract)) {
            // Runs only once a slot has been found, and before the new mark is set, which it would
            // otherwise clear. It is called with m_mutex_view held, so it must not lock that mutex
            // again: std::mutex is not recursive.
            ResetContractKey_ActiveStatus();
            contract.m_sent = true;
            contract.m_active = true;
            return true;
        }
    }
    return false;
}

// Reads the slot that the next mark call would take, so a contract's certificates have to be
// fetched before it is marked sent. Once slot 0 is marked, the same call delivers the next
// available slot.
bool CCH_ImplApiBotanNUVA_Contracts::CCrt_GetFromFirstAvailableContr_element_ref(
    std::vector<std::uint8_t>& der, CONTRACT_ELEMENT_TYPE&& element_type) const {
    {
        const std::lock_guard<std::mutex> view_lock(m_mutex_view);
        const CContractData* contract = FirstAvailableContract();
        if (contract == nullptr) {
            return false;
        }
        switch (element_type) {
            case pnc::pnc_utilities::E_CONTR_MoSubCa1Crt:
                der = contract->m_raw_mo_sub1_ca;
                return true;
            case pnc::pnc_utilities::E_CONTR_MoSubCa2Crt:
                der = contract->m_raw_mo_sub2_ca;
                return true;
            case pnc::pnc_utilities::E_CONTR_ContractCrt:
                der = contract->m_raw_crt;
                return true;
            // The private key type ends up here too, as only certificates are handed out. Leaving
            // the switch ends the block and releases the lock before the message is logged.
            default:
                break;
        }
    }
    m_logger.LogInfo() << "CCrt_GetFromFirstAvailableContr_element_ref "
                       << "- wrong elemType - this never should happen!";
    return false;
}

bool CCH_ImplApiBotanNUVA_Contracts::CCrt_ActiveKey_Available_ref() const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    return ActiveContract() != nullptr;
}

bool CCH_ImplApiBotanNUVA_Contracts::CCrt_GetActiveKey_label(std::string& label) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const CContractData* contract = ActiveContract();
    if (contract == nullptr) {
        return false;
    }
    // Copied while the lock is held, because a refresh may replace the record as soon as it is
    // released.
    label = contract->m_label_priv_key;
    return true;
}

// Contracts already sent count here, unlike in the availability test.
bool CCH_ImplApiBotanNUVA_Contracts::CCrt_ExistAtLeastOneContractCertificatesValid() const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (const CContractData& contract : m_contract_data) {
        if (contract.m_valid) {
            return true;
        }
    }
    return false;
}

// Can be true while no contract is valid, for example when all four objects are present but
// authentic time is not available.
bool CCH_ImplApiBotanNUVA_Contracts::CCrt_ExistAtLeastOneContractCertificatesInstalled() const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    for (const CContractData& contract : m_contract_data) {
        if (contract.m_installed) {
            return true;
        }
    }
    return false;
}

bool CCH_ImplApiBotanNUVA_Contracts::Get_ContractElement_Label_by_KeyId(const std::uint8_t& element_type,
                                                                        std::string& label,
                                                                        const std::uint8_t& slot_index) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // Once the indices are built they run from 0 to 9, so a slot index of 10 finds nothing.
    const CContractData* contract = FindContract(slot_index);
    if (contract == nullptr) {
        return false;
    }
    switch (element_type) {
        case pnc::pnc_utilities::E_CONTR_MoSubCa1Crt:
            label = contract->m_label_mo_sub1_ca;
            return true;
        case pnc::pnc_utilities::E_CONTR_MoSubCa2Crt:
            label = contract->m_label_mo_sub2_ca;
            return true;
        case pnc::pnc_utilities::E_CONTR_ContractCrt:
            label = contract->m_label_crt;
            return true;
        case pnc::pnc_utilities::E_CONTR_PrivateKey:
            label = contract->m_label_priv_key;
            return true;
        default:
            return false;
    }
}

// The return value tells whether the question could be answered, and the output holds the answer:
// true with present false means a known element that the last refresh did not find.
bool CCH_ImplApiBotanNUVA_Contracts::ExistElementByKeyId_ContractData(const std::uint8_t& element_type, bool& present,
                                                                      std::uint8_t slot_index) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const CContractData* contract = FindContract(slot_index);
    if (contract == nullptr) {
        return false;
    }
    const auto& [sub1, sub2, crt, key] = contract->m_objects_present;
    switch (element_type) {
        case pnc::pnc_utilities::E_CONTR_MoSubCa1Crt:
            present = sub1;
            return true;
        case pnc::pnc_utilities::E_CONTR_MoSubCa2Crt:
            present = sub2;
            return true;
        case pnc::pnc_utilities::E_CONTR_ContractCrt:
            present = crt;
            return true;
        case pnc::pnc_utilities::E_CONTR_PrivateKey:
            present = key;
            return true;
        default:
            present = false;
            return false;
    }
}

bool CCH_ImplApiBotanNUVA_Contracts::GetContract_Emaid_byKeyId(std::uint8_t slot_index, std::string& emaid) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const CContractData* contract = FindContract(slot_index);
    // The names are filled in only by the last refresh step, so they mean something only for a
    // slot that passed it. GetContract_SubjCommName_byKeyId follows the same rule.
    if (contract == nullptr || !contract->m_valid) {
        return false;
    }
    emaid = contract->m_emaid;
    return true;
}

bool CCH_ImplApiBotanNUVA_Contracts::GetContract_SubjCommName_byKeyId(std::uint8_t slot_index,
                                                                      std::string& subject_common_name) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const CContractData* contract = FindContract(slot_index);
    if (contract == nullptr || !contract->m_valid) {
        return false;
    }
    subject_common_name = contract->m_subj_comm_name;
    return true;
}

bool CCH_ImplApiBotanNUVA_Contracts::GetFromAllContractsInstalled_AllObjTypeLabels(
    std::forward_list<std::string>& labels, ECryptolibObjectType object_type) const {
    labels.clear();
    if (object_type != pnc::pnc_utilities::cryptolib_objects::E_COT_Certificate &&
        object_type != pnc::pnc_utilities::cryptolib_objects::E_COT_PrivateKey) {
        return false;
    }
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // Object by object: revocations must also find what a partly installed
    // slot left behind.
    for (const CContractData& contract : m_contract_data) {
        // Adding at the front also reverses the order within a slot. With slots 0 and 1 complete,
        // the certificate list is 5_51, 5_41, 5_31, 5_50, 5_40, 5_30.
        const auto& [sub1, sub2, crt, key] = contract.m_objects_present;
        if (object_type == pnc::pnc_utilities::cryptolib_objects::E_COT_PrivateKey) {
            if (key) {
                labels.push_front(contract.m_label_priv_key);
            }
            continue;
        }
        if (sub1) {
            labels.push_front(contract.m_label_mo_sub1_ca);
        }
        if (sub2) {
            labels.push_front(contract.m_label_mo_sub2_ca);
        }
        if (crt) {
            labels.push_front(contract.m_label_crt);
        }
    }
    // True with an empty list means that the kind is supported but no such object was found.
    return true;
}

// The pointer leads into m_contract_data, which a refresh overwrites, so it must not be used after
// the caller releases the view lock.
const CCH_ImplApiBotanNUVA_Base::CContractData* CCH_ImplApiBotanNUVA_Contracts::FindContract(
    std::uint8_t slot_index) const {
    for (const CContractData& contract : m_contract_data) {
        if (contract.m_idx == slot_index) {
            return &contract;
        }
    }
    return nullptr;
}

// Searching from the front makes the lowest slot the first one offered.
const CCH_ImplApiBotanNUVA_Base::CContractData* CCH_ImplApiBotanNUVA_Contracts::FirstAvailableContract() const {
    for (const CContractData& contract : m_contract_data) {
        if (IsAvailable(contract)) {
            return &contract;
        }
    }
    return nullptr;
}

const CCH_ImplApiBotanNUVA_Base::CContractData* CCH_ImplApiBotanNUVA_Contracts::ActiveContract() const {
    for (const CContractData& contract : m_contract_data) {
        // The mark alone is not enough: a slot may keep it when the token could not be reached or
        // a certificate could not be read.
        if (contract.m_valid && contract.m_active) {
            return &contract;
        }
    }
    return nullptr;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
