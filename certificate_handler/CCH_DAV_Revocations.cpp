/*
 * Removes groups of credentials from the token: root CA certificates, all contracts, one contract
 * slot, the vehicle data, or everything but the trust anchor. One entry point opens the token
 * connection, hands the action to the part for its type and, once the connection is closed again,
 * refreshes the matching section of the store's view. The four group parts share one order: query
 * the labels, record the change, remove, then settle the record. Roots and all contracts are
 * removed as lists and a refusal is judged by comparing token listings, while vehicle data and a
 * single slot go object by object through TokenChange. The first error code set during an action
 * is the one it keeps.
 */
#include "certificate_handler/CCH_DAV_Revocations.h"

#include <algorithm>
#include <forward_list>
#include <iterator>
#include <string>
#include <utility>

#include "certificate_handler/CCHAct_RevocationData.h"
#include "certificate_handler/CredentialObjects.h"
#include "crypto/TokenChange.h"
#include "platform/faults/WriteFaultPoint.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

using pnc_contr_certif_act::CCHAct_RevocationData;
using Store = pnc_contr_certif_intf::CCH_ImplementationInterface;
using pnc_common::TokenChange;
using Kind = TokenChange::Kind;
namespace rdt = pnc_utilities::cryptolib_objects;

namespace {

// A forward_list has no size(), so the count walks the whole list.
std::size_t Count(const std::forward_list<std::string>& labels) {
    return static_cast<std::size_t>(std::distance(labels.begin(), labels.end()));
}

// Up to this many labels a removal goes label by label (one search each);
// beyond, one search over the whole class.
constexpr std::size_t kCertificatesByLabel = 6;
// A full contract slot has three certificates and one key, so two full slots give 6 and 2 and
// still go label by label; a third makes 9 and 3, and both lists switch to the class search.
constexpr std::size_t kPrivateKeysByLabel = 2;

// The name a revocation is recorded under; the whole-token removal, which no
// caller asks for, is not recorded.
std::string ChangeName(rdt::REVOCATION_DATA_TYPE type, std::uint8_t contract_index) {
    switch (type) {
        case rdt::E_RDT_AllRootCACertificates: return "root CA certificates";
        case rdt::E_RDT_AllContracts: return "all contracts";
        case rdt::E_RDT_AllVehicleData: return "vehicle data";
        // The index keeps deletions of different slots apart: index 2 gives "contract slot 2
        // deletion". std::to_string promotes the uint8_t to int, so it prints the number and not a
        // character.
        case rdt::E_RDT_OneContract: return "contract slot " + std::to_string(contract_index) + " deletion";
        case rdt::E_RDT_AllExceptInitTrustAnchor: break;
    }
    // The switch has no default, so a revocation type added without a case here also ends up with
    // the empty name.
    return {};
}

}  // namespace

CCH_DAV_Revocations::CCH_DAV_Revocations(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store,
                                         TokenChangeRecordsPtr records)
    : m_crypto_wrapper(std::move(crypto_wrapper)),
      m_credential_store(std::move(credential_store)),
      m_records(std::move(records)),
      m_logger(ara::log::CreateLogger("DAVC", "CCH DAV Revocations")) {}

// Runs one revocation from connect to refresh. The result is false when the work could not start
// or a part reports failure; a removal that began and was then refused still counts as true,
// because its record stands for the rest.
bool CCH_DAV_Revocations::ExecuteRevocationsAction(CCHAct_RevocationData& action) {
    m_logger.LogInfo() << "CCH_DAV_Revocations::ExecuteRevocationsAction Revocation Data";
    const REVOCATION_DATA_TYPE type = action.GetRevocationType();
    // Declared ahead of the token work, so it lives until the function returns and spans both the
    // removal and the refresh.
    const platform::WriteFaultPoint::Change change;
    // A false result alone cannot tell a work that never ran from one that failed halfway. The
    // lambda sets this flag as its first step, and only the second case calls for a refresh.
    bool token_used = false;
    const bool result = RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        token_used = true;
        bool reported = false;
        bool removed = false;
        // Stays in place when the type matches no case, so that such a call ends with the code for
        // a type that is not set.
        std::uint8_t summary = CCHAct_RevocationData::ACT_ERROR_ACT_REMOVING_DATA_TYPE_NOT_SET;
        switch (type) {
            case rdt::E_RDT_AllRootCACertificates:
                removed = ExecuteRevocationsActionPart_RevAllCARootCertificates(action, reported);
                summary = CCHAct_RevocationData::ACT_ERROR_REV_ALL_CA_ROOT_CRT_FUNC_CALL_FAILED;
                break;
            case rdt::E_RDT_AllContracts:
                removed = ExecuteRevocationsActionPart_RevAllContracts(action, reported);
                summary = CCHAct_RevocationData::ACT_ERROR_REV_ALL_CONTRACTS_FUNC_CALL_FAILED;
                break;
            case rdt::E_RDT_AllVehicleData:
                removed = ExecuteRevocationsActionPart_RevAllVehicleData(action, reported);
                summary = CCHAct_RevocationData::ACT_ERROR_REV_ALL_VEHICLE_DATA_FUNC_CALL_FAILED;
                break;
            case rdt::E_RDT_OneContract:
                removed = ExecuteRevocationsActionPart_RevSpecificContract(action, reported);
                summary = CCHAct_RevocationData::ACT_ERROR_REV_SPECIFIC_CONTRACT_FUNC_CALL_FAILED;
                break;
            // Unlike the other types, this one makes no record and compares no listings: a false
            // from the wrapper is reported as a failure even if some objects are already gone.
            case rdt::E_RDT_AllExceptInitTrustAnchor:
                // The layer's class-only searches never yield the trust
                // anchor's objects, so they stay.
                removed = m_crypto_wrapper->RemoveAllInstalledObjectsExceptORTA();
                summary = CCHAct_RevocationData::ACT_ERROR_REV_ALL_TEE_OBJ_FUNC_CALL_FAILED;
                break;
        }
        // Each failing path of the four group parts has already set its own code, so the summary
        // reaches the action just for the whole-token removal and for a type without a case.
        return removed || ReportOnce(action, reported, summary);
    });
    // Runs after failures too, since a failed removal may still have taken objects that the view
    // goes on listing.
    if (token_used) {
        InternalAuthenticationManagementRefresh(type);
    }
    return result;
}

// Treats V2G and PE roots as one change but removes them as two lists, V2G first. If the PE list
// is refused after V2G roots have gone, the change has begun and the action does not fail.
bool CCH_DAV_Revocations::ExecuteRevocationsActionPart_RevAllCARootCertificates(CCHAct_RevocationData& action,
                                                                                bool& reported) {
    std::forward_list<std::string> v2g_roots;
    std::forward_list<std::string> pe_roots;
    m_credential_store->GetTEEInstalledElementLabels_byCategory(pnc_utilities::E_ACET_V2GRootCA, v2g_roots);
    m_credential_store->GetTEEInstalledElementLabels_byCategory(pnc_utilities::E_ACET_PERootCA, pe_roots);
    CredentialObjects::Objects roots;
    for (const auto* labels : {&v2g_roots, &pe_roots}) {
        for (const auto& label : *labels) {
            roots.emplace_back(Kind::Certificate, label);
        }
    }
    auto change = Removal(action, rdt::E_RDT_AllRootCACertificates, roots);
    // Must come before the first removal, or an interruption between the two lists would leave
    // nothing to complete the change from. If recording fails, no root has been touched yet.
    if (!change.Record()) {
        return ReportOnce(action, reported, CCHAct_RevocationData::ACT_ERROR_INTERNAL_IMPL_NULL);
    }
    // Taken before the first removal, because Refused looks for objects that are in this listing
    // and missing from a later one.
    const auto before = TokenObjects();
    if (!v2g_roots.empty() && !m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByLabel(v2g_roots)) {
        return Refused(action, reported, change, before, CCHAct_RevocationData::ACT_ERROR_REMOVE_V2G_FROM_TEE_FAILED);
    }
    if (!pe_roots.empty() && !m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByLabel(pe_roots)) {
        return Refused(action, reported, change, before, CCHAct_RevocationData::ACT_ERROR_REMOVE_PE_FROM_TEE_FAILED);
    }
    // Reached only when both lists went through. Dropping the record earlier would lose the means
    // of completing the removal; the refused paths leave its fate to Stopped.
    change.Drop();
    return true;
}

bool CCH_DAV_Revocations::ExecuteRevocationsActionPart_RevAllContracts(CCHAct_RevocationData& action, bool& reported) {
    std::forward_list<std::string> certificates;
    std::forward_list<std::string> private_keys;
    // Both label queries come before the record and the removals, so a store that cannot answer
    // leaves the token as it was.
    if (!m_credential_store->GetFromAllContractsInstalled_AllCrtLabels(certificates)) {
        return ReportOnce(action, reported, CCHAct_RevocationData::ACT_ERROR_GET_ALL_CRT_FROM_ALL_CONTRACTS_FAILED);
    }
    if (!m_credential_store->GetFromAllContractsInstalled_AllPrivKeyLabels(private_keys)) {
        return ReportOnce(action, reported, CCHAct_RevocationData::ACT_ERROR_GET_ALL_PRIVK_FROM_ALL_CONTRACTS_FAILED);
    }
    // The lists above name what is installed; this set covers the slots themselves, and serves
    // both the record and the search for staged leftovers further down.
    const CredentialObjects::Objects slots = CredentialObjects::AllContracts(*m_credential_store);
    auto change = Removal(action, rdt::E_RDT_AllContracts, slots);
    if (!change.Record()) {
        return ReportOnce(action, reported, CCHAct_RevocationData::ACT_ERROR_INTERNAL_IMPL_NULL);
    }
    const auto before = TokenObjects();
    // Seven certificates take one class search, six take a search each, and none skips the wrapper
    // call altogether.
    const std::size_t certificate_count = Count(certificates);
    if (certificate_count > kCertificatesByLabel) {
        if (!m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByObjType(certificates)) {
            return Refused(action, reported, change, before,
                           CCHAct_RevocationData::ACT_ERROR_REMOVING_CONTR_CRT_BY_OBJ_TYPE_FAILED);
        }
    } else if (certificate_count > 0 && !m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByLabel(certificates)) {
        return Refused(action, reported, change, before,
                       CCHAct_RevocationData::ACT_ERROR_REMOVING_CONTR_CRT_BY_LABEL_FAILED);
    }
    // Keys are removed after the certificates, so a refusal here usually finds certificates
    // already gone, and Refused then treats the change as begun.
    const std::size_t key_count = Count(private_keys);
    if (key_count > kPrivateKeysByLabel) {
        if (!m_crypto_wrapper->RemoveListOfPrivateKeyFromStore_ByObjType(private_keys)) {
            return Refused(action, reported, change, before,
                           CCHAct_RevocationData::ACT_ERROR_REMOVING_CONTR_PK_BY_OBJ_TYPE_FAILED);
        }
    } else if (key_count > 0 && !m_crypto_wrapper->RemoveListOfPrivateKeyFromStore_ByLabel(private_keys)) {
        return Refused(action, reported, change, before,
                       CCHAct_RevocationData::ACT_ERROR_REMOVING_CONTR_PK__BY_LABEL_FAILED);
    }
    // An interrupted installation may have left objects under the staging labels, which the
    // installed lists above do not name. The earlier listing still holds for them.
    for (const auto& [kind, label] : StagedOnToken(slots, before)) {
        if (!TokenChange::RemoveFromToken(*m_crypto_wrapper, kind, label)) {
            using Codes = CCHAct_RevocationData;
            return Refused(action, reported, change, before,
                           kind == Kind::Certificate ? Codes::ACT_ERROR_REMOVING_CONTR_CRT_BY_LABEL_FAILED
                                                     : Codes::ACT_ERROR_REMOVING_CONTR_PK__BY_LABEL_FAILED);
        }
    }
    change.Drop();
    return true;
}

bool CCH_DAV_Revocations::ExecuteRevocationsActionPart_RevAllVehicleData(CCHAct_RevocationData& action,
                                                                         bool& reported) {
    using Codes = CCHAct_RevocationData;
    // The index is passed as 0 because vehicle data has no slots. Staged vehicle objects have no
    // codes of their own and borrow those of the temporary certificate and private key.
    return RemovePresentElements(
        action, reported, pnc_utilities::E_ACET_Vehicle, 0, CredentialObjects::VehicleData(*m_credential_store),
        {Codes::ACT_ERROR_REMOVING_TEMP_VEHICLE_CRT_FAILED, Codes::ACT_ERROR_REMOVING_TEMP_VEHICLE_PRIVK_FAILED},
        {
            {1, Kind::Certificate, Codes::ACT_ERROR_RETRIEVE_LABEL_VEHICLE_CERTIFICATE_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_VEHICLE_CERTIFICATE_FAILED,
             Codes::ACT_ERROR_REMOVING_VEHICLE_CERTIFICATE_FAILED},
            {2, Kind::PrivateKey, Codes::ACT_ERROR_RETRIEVE_LABEL_VEHICLE_PRIVATE_KEY_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_VEHICLE_PRIVATE_KEY_FAILED,
             Codes::ACT_ERROR_REMOVING_VEHICLE_PRIVATE_KEY_FAILED},
            {3, Kind::Certificate, Codes::ACT_ERROR_RETRIEVE_LABEL_TEMP_VEHICLE_CRT_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_TEMP_VEHICLE_CRT_FAILED, Codes::ACT_ERROR_REMOVING_TEMP_VEHICLE_CRT_FAILED},
            {4, Kind::PrivateKey, Codes::ACT_ERROR_RETRIEVE_LABEL_TEMP_VEHICLE_PRIVK_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_TEMP_VEHICLE_PRIVK_FAILED,
             Codes::ACT_ERROR_REMOVING_TEMP_VEHICLE_PRIVK_FAILED},
            {5, Kind::PublicKey, Codes::ACT_ERROR_RETRIEVE_LABEL_TEMP_VEHICLE_PUBLK_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_TEMP_VEHICLE_PUBLK_FAILED,
             Codes::ACT_ERROR_REMOVING_TEMP_VEHICLE_PUBLK_FAILED},
        });
}

bool CCH_DAV_Revocations::ExecuteRevocationsActionPart_RevSpecificContract(CCHAct_RevocationData& action,
                                                                           bool& reported) {
    using Codes = CCHAct_RevocationData;
    // The same index goes to the label queries and to ContractSlot, so that the installed elements
    // and the staged ones belong to one slot.
    return RemovePresentElements(
        action, reported, pnc_utilities::E_ACET_Contract, action.GetContractIndex(),
        CredentialObjects::ContractSlot(*m_credential_store, action.GetContractIndex()),
        {Codes::ACT_ERROR_REMOVING_CONTRACT_CRT_END_FAILED, Codes::ACT_ERROR_REMOVING_CONTRACT_PRIVATE_KEY_FAILED},
        {
            {pnc_utilities::E_CONTR_MoSubCa1Crt, Kind::Certificate,
             Codes::ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_MOSUB1_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_CONTRACT_MOSUB1_FAILED, Codes::ACT_ERROR_REMOVING_CONTRACT_MOSUB1_FAILED},
            {pnc_utilities::E_CONTR_MoSubCa2Crt, Kind::Certificate,
             Codes::ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_MOSUB2_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_CONTRACT_MOSUB2_FAILED, Codes::ACT_ERROR_REMOVING_CONTRACT_MOSUB2_FAILED},
            {pnc_utilities::E_CONTR_ContractCrt, Kind::Certificate,
             Codes::ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_END_FAILED, Codes::ACT_ERROR_CHECK_EXIST_CONTRACT_CRT_END_FAILED,
             Codes::ACT_ERROR_REMOVING_CONTRACT_CRT_END_FAILED},
            {pnc_utilities::E_CONTR_PrivateKey, Kind::PrivateKey,
             Codes::ACT_ERROR_RETRIEVE_LABEL_CONTRACT_PRIVATE_KEY_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_CONTRACT_PRIVATE_KEY_FAILED,
             Codes::ACT_ERROR_REMOVING_CONTRACT_PRIVATE_KEY_FAILED},
        });
}

// Works in passes over the elements, with labels and presence kept at the same positions as the
// elements. No removal starts until every query has succeeded, so a failing query changes nothing
// on the token. A label failure on the last element is reported ahead of a presence failure on the
// first, as the label pass comes first.
bool CCH_DAV_Revocations::RemovePresentElements(CCHAct_RevocationData& action, bool& reported,
                                                pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE category,
                                                std::uint8_t contract_index, const CredentialObjects::Objects& objects,
                                                const StagedRemovalCodes& staged_codes,
                                                const std::vector<GroupElement>& elements) {
    std::vector<std::string> labels(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!m_credential_store->TEE_GetElementLabelByKeyId(pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE(category),
                                                            elements[i].key_id, labels[i], contract_index)) {
            return ReportOnce(action, reported, elements[i].label_code);
        }
    }
    std::vector<bool> present(elements.size(), false);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // The query needs a real bool to write to; an element of std::vector<bool> is a proxy and
        // cannot bind to a bool reference.
        bool element_present = false;
        if (!m_credential_store->TEE_ExistElementByKeyId(pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE(category),
                                                         elements[i].key_id, element_present, contract_index)) {
            return ReportOnce(action, reported, elements[i].presence_code);
        }
        present[i] = element_present;
    }
    // Present elements and whatever was staged for them, each with its code.
    auto change = Removal(action, action.GetRevocationType(), {});
    // The change starts out empty, so it holds just what is added here and below. An absent
    // element is left out and cannot cause a removal failure.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (present[i]) {
            change.Remove(elements[i].kind, labels[i], elements[i].removal_code);
        }
    }
    // Any kind other than a certificate takes the private key code.
    for (const auto& [kind, label] : StagedOnToken(objects, TokenObjects())) {
        change.Remove(kind, label, kind == Kind::Certificate ? staged_codes.certificate : staged_codes.private_key);
    }
    if (!change.Record()) {
        return ReportOnce(action, reported, CCHAct_RevocationData::ACT_ERROR_INTERNAL_IMPL_NULL);
    }
    std::uint8_t failed_code = 0;
    // The code counts only when nothing was removed. If the certificate went and the key was then
    // refused, the outcome is not NotBegun, so the result is true and no code is set.
    return change.Complete(failed_code) != TokenChange::Outcome::NotBegun ||
           ReportOnce(action, reported, failed_code);
}

// Entries are pairs of kind and label, so a certificate and a key under the same label count as
// two objects. An empty set means a token that holds nothing, which callers must not confuse with
// a listing that failed.
std::optional<CCH_DAV_Revocations::ObjectSet> CCH_DAV_Revocations::TokenObjects() const {
    std::forward_list<std::string> certificates;
    std::forward_list<std::string> private_keys;
    std::forward_list<std::string> public_keys;
    if (!m_crypto_wrapper->GetLablesForAllInstalledObjects(certificates, private_keys, public_keys)) {
        return std::nullopt;
    }
    ObjectSet objects;
    // The pairs carry pointers because an initializer list would otherwise copy the three lists.
    for (const auto& [kind, labels] : {std::pair{Kind::Certificate, &certificates},
                                       std::pair{Kind::PrivateKey, &private_keys},
                                       std::pair{Kind::PublicKey, &public_keys}}) {
        for (const auto& label : *labels) {
            objects.emplace(kind, label);
        }
    }
    return objects;
}

CredentialObjects::Objects CCH_DAV_Revocations::StagedOnToken(const CredentialObjects::Objects& objects,
                                                               const std::optional<ObjectSet>& held) {
    // One listing of the token instead of a search for each staged label,
    // which hardly ever holds anything; without it each label counts.
    CredentialObjects::Objects staged;
    for (const auto& object : CredentialObjects::Staged(objects)) {
        // With an empty listing no staged object is returned, with a failed one all of them are.
        if (!held || held->count(object) != 0) {
            staged.push_back(object);
        }
    }
    return staged;
}

// The contract index is passed for every type but used only in the name of a single slot's
// deletion. RemovePresentElements takes the type from the action, so its callers need an action of
// their own group or the record gets another group's name.
TokenChange CCH_DAV_Revocations::Removal(CCHAct_RevocationData& action, REVOCATION_DATA_TYPE type,
                                        const CredentialObjects::Objects& objects) {
    return CredentialObjects::Removal(*m_crypto_wrapper, m_records, ChangeName(type, action.GetContractIndex()),
                                      objects);
}

bool CCH_DAV_Revocations::Refused(CCHAct_RevocationData& action, bool& reported, TokenChange& change,
                                  const std::optional<ObjectSet>& before, std::uint8_t code) {
    // A removal of a list may have taken some of it before the refusal; a
    // token that cannot be listed may have lost anything.
    const auto after = TokenObjects();
    // If the token held A, B and C and now holds A and C, B is missing and the change has begun.
    // Objects that only appear in the later listing do not matter.
    const bool begun = !before || !after || std::any_of(before->begin(), before->end(), [&](const auto& object) {
                           return after->count(object) == 0;
                       });
    // Stopped settles the record according to that verdict; the code is set only if the outcome is
    // NotBegun.
    return change.Stopped(begun) != TokenChange::Outcome::NotBegun || ReportOnce(action, reported, code);
}

// Callable on its own, hence the check for a store; ExecuteRevocationsAction gets here only with
// one.
void CCH_DAV_Revocations::InternalAuthenticationManagementRefresh(const REVOCATION_DATA_TYPE& type) {
    if (!m_credential_store) {
        m_logger.LogError() << "CCH_DAV_Revocations::InternalAuthenticationManagementRefresh FAILED!";
        return;
    }
    switch (type) {
        case rdt::E_RDT_AllRootCACertificates:
            m_credential_store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_RootCACertificates);
            break;
        case rdt::E_RDT_AllContracts:
        // The view has no refresh for a single slot, so deleting one contract refreshes them all.
        case rdt::E_RDT_OneContract: m_credential_store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_Contracts); break;
        case rdt::E_RDT_AllVehicleData:
            RebuildVehicleView(*m_credential_store);
            break;
        case rdt::E_RDT_AllExceptInitTrustAnchor:
            // The vehicle label set has to follow the token before the view is refreshed, the same
            // order as in RebuildVehicleView; here the refresh covers more than the vehicle data.
            m_credential_store->BuildAndCheck_VehicleData();
            m_credential_store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_AllButInitTrustAnchor);
            break;
    }
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
