#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "certificate_handler/CCH_ActionExecutionInterface.h"
#include "certificate_handler/CCH_DAV_TokenWork.h"
#include "certificate_handler/CredentialObjects.h"
#include "crypto/AuthCategoryElementType.h"
#include "crypto/RevocationDataType.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

// The default visitor's work on the removal of credential groups. Each type
// part reports the code of its first failing step; `reported` tells whether a
// code has been set during this action.
class CCH_DAV_Revocations {
public:
    using REVOCATION_DATA_TYPE = pnc_utilities::cryptolib_objects::REVOCATION_DATA_TYPE;

    CCH_DAV_Revocations(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store,
                           TokenChangeRecordsPtr records);
    virtual ~CCH_DAV_Revocations() = default;

    // Refreshes the affected part of the store's view after the removal,
    // whether it succeeded or not, but not when the token could not be used.
    // Before its first removal each type records what it removes (and what
    // an installation staged there), so that a power loss does not leave it
    // half done: the next start completes it. A removal the token refuses
    // fails only when nothing of it was removed; once begun it stands, its
    // record kept for its completion (TokenChange).
    bool ExecuteRevocationsAction(pnc_contr_certif_act::CCHAct_RevocationData& action);
    bool ExecuteRevocationsActionPart_RevAllCARootCertificates(pnc_contr_certif_act::CCHAct_RevocationData& action,
                                                               bool& reported);
    // By label up to six certificates and two keys, by object class beyond.
    bool ExecuteRevocationsActionPart_RevAllContracts(pnc_contr_certif_act::CCHAct_RevocationData& action,
                                                      bool& reported);
    bool ExecuteRevocationsActionPart_RevAllVehicleData(pnc_contr_certif_act::CCHAct_RevocationData& action,
                                                        bool& reported);
    bool ExecuteRevocationsActionPart_RevSpecificContract(pnc_contr_certif_act::CCHAct_RevocationData& action,
                                                          bool& reported);
    void InternalAuthenticationManagementRefresh(const REVOCATION_DATA_TYPE& type);

private:
    // One credential element of a group: its store key id, its kind of
    // token object, and the codes of its label query, presence query and
    // removal.
    struct GroupElement {
        std::uint8_t key_id;
        pnc_common::TokenChange::Kind kind;
        std::uint8_t label_code;
        std::uint8_t presence_code;
        std::uint8_t removal_code;
    };
    // The codes of a failed removal of a staged certificate and key.
    struct StagedRemovalCodes {
        std::uint8_t certificate;
        std::uint8_t private_key;
    };
    // All labels, then all presence answers of the store's view, then the
    // removal of the present elements in order, then of the staged objects
    // of `objects`, as one recorded change.
    bool RemovePresentElements(pnc_contr_certif_act::CCHAct_RevocationData& action, bool& reported,
                               pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE category, std::uint8_t contract_index,
                               const CredentialObjects::Objects& objects, const StagedRemovalCodes& staged_codes,
                               const std::vector<GroupElement>& elements);
    using ObjectSet = std::set<CredentialObjects::Objects::value_type>;

    // Every object the token holds, by one listing; nothing when it cannot
    // be listed.
    std::optional<ObjectSet> TokenObjects() const;
    // Those of the staged objects of `objects` that the token `held` (its
    // TokenObjects), all of them when it could not be listed. No removal of
    // a final label takes a staged object, so a listing made before them
    // serves.
    static CredentialObjects::Objects StagedOnToken(const CredentialObjects::Objects& objects,
                                                    const std::optional<ObjectSet>& held);
    // The removal of `objects` under the revocation's name, not yet recorded.
    pnc_common::TokenChange Removal(pnc_contr_certif_act::CCHAct_RevocationData& action, REVOCATION_DATA_TYPE type,
                                    const CredentialObjects::Objects& objects);
    // Ends `change` after the token refused a removal with `code`: a failure
    // only while it holds everything it held `before` the first removal.
    bool Refused(pnc_contr_certif_act::CCHAct_RevocationData& action, bool& reported,
                 pnc_common::TokenChange& change, const std::optional<ObjectSet>& before, std::uint8_t code);

    CryptoWrapperPtr m_crypto_wrapper;
    CredentialStorePtr m_credential_store;
    TokenChangeRecordsPtr m_records;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
