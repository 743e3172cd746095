/*
 * Builds lists of token objects, as pairs of kind and label, for a contract slot, all contracts,
 * the root CAs and the vehicle data, and turns such a list into a removal. Labels are asked of the
 * store at each call, and nothing is kept between calls. A list goes from one of the group
 * methods, through Staged when just the staged part is wanted, to Removal, which fills a
 * TokenChange, or to RecordRemoval, which also records it. The group methods change nothing on the
 * token.
 */
#include "certificate_handler/CredentialObjects.h"

#include <forward_list>
#include <utility>

#include "certificate_handler/CCH_ActionLimits.h"
#include "crypto/ContractElementType.h"

namespace pnc::pnc_service::pnc_contr_certif {
namespace {

using pnc::pnc_common::TokenChange;
using ObjectKind = CredentialObjects::Kind;

// Adds the object of the store's element and, for a kind an installation
// stages, its staging object.
void Add(CredentialObjects::Objects& objects, const pnc_contr_certif_intf::CCH_ImplementationInterface& store,
         pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE category, std::uint8_t key_id, std::uint8_t slot, ObjectKind kind,
         bool staged) {
    std::string label;
    // A label that is not found ends the call before either entry is added, so a staging object is
    // not listed without the object it belongs to.
    if (!store.TEE_GetElementLabelByKeyId(pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE(category), key_id, label,
                                          slot)) {
        return;
    }
    objects.emplace_back(kind, label);
    if (staged) {
        objects.emplace_back(kind, TokenChange::StagingLabel(label));
    }
}

}  // namespace

// Gives at most eight entries: three certificates and the private key, each directly followed by
// its staging object of the same kind. Removal hands them to the change in this order, the key
// last.
CredentialObjects::Objects CredentialObjects::ContractSlot(
    const pnc_contr_certif_intf::CCH_ImplementationInterface& store, std::uint8_t slot) {
    Objects objects;
    for (const auto key_id : {pnc::pnc_utilities::E_CONTR_MoSubCa1Crt, pnc::pnc_utilities::E_CONTR_MoSubCa2Crt,
                              pnc::pnc_utilities::E_CONTR_ContractCrt}) {
        Add(objects, store, pnc::pnc_utilities::E_ACET_Contract, key_id, slot, ObjectKind::Certificate, true);
    }
    Add(objects, store, pnc::pnc_utilities::E_ACET_Contract, pnc::pnc_utilities::E_CONTR_PrivateKey, slot,
        ObjectKind::PrivateKey, true);
    return objects;
}

CredentialObjects::Objects CredentialObjects::AllContracts(
    const pnc_contr_certif_intf::CCH_ImplementationInterface& store) {
    Objects objects;
    // The bound is inclusive, so kContractIndexMax itself is a slot. It must stay below 255, since
    // a std::uint8_t would wrap to 0 and the loop would not end.
    for (std::uint8_t slot = 0; slot <= pnc_contr_certif_act::kContractIndexMax; ++slot) {
        const Objects one = ContractSlot(store, slot);
        objects.insert(objects.end(), one.begin(), one.end());
    }
    return objects;
}

CredentialObjects::Objects CredentialObjects::RootCaSlots(
    const pnc_contr_certif_intf::CCH_ImplementationInterface& store) {
    Objects objects;
    for (auto category : {pnc::pnc_utilities::E_ACET_V2GRootCA, pnc::pnc_utilities::E_ACET_PERootCA}) {
        std::forward_list<std::string> labels;
        // All or nothing, unlike Add: if the second category fails, the labels already gathered
        // from the first are dropped too. The caller gets the same empty list for a failure as for
        // a store without root CA labels.
        if (!store.GetAllTEE_ElementLabels_byCategory(std::move(category), labels)) {
            return {};
        }
        for (const auto& label : labels) {
            objects.emplace_back(ObjectKind::Certificate, label);
            objects.emplace_back(ObjectKind::Certificate, TokenChange::StagingLabel(label));
        }
    }
    return objects;
}

CredentialObjects::Objects CredentialObjects::VehicleData(
    const pnc_contr_certif_intf::CCH_ImplementationInterface& store) {
    // Store key ids: certificate, private key, temporary certificate,
    // temporary private key, temporary public key. A new vehicle
    // certificate is staged for the temporary certificate's label; once a
    // renewal left unfinished has removed the old set's objects, the labels
    // in use are decided anew and its staged certificate may be the one of
    // the certificate in use: both sets' staged certificates are named.
    const std::pair<std::uint8_t, ObjectKind> elements[] = {{1, ObjectKind::Certificate},
                                                      {2, ObjectKind::PrivateKey},
                                                      {3, ObjectKind::Certificate},
                                                      {4, ObjectKind::PrivateKey},
                                                      {5, ObjectKind::PublicKey}};
    Objects objects;
    for (const auto& [key_id, kind] : elements) {
        // Asks for staging objects for key ids 1 and 3 alone, the two certificates, so five found
        // labels give seven entries. The slot is 0 for each of them.
        Add(objects, store, pnc::pnc_utilities::E_ACET_Vehicle, key_id, 0, kind, kind == ObjectKind::Certificate);
    }
    return objects;
}

// Picks by the form of the label, not by position, so it works on a list of any group or on
// several joined; kind and order are kept.
CredentialObjects::Objects CredentialObjects::Staged(const Objects& objects) {
    Objects staged;
    for (const auto& object : objects) {
        if (TokenChange::IsStagingLabel(object.second)) {
            staged.push_back(object);
        }
    }
    return staged;
}

// Only fills the change: objects in list order, then the values. An empty list gives a change that
// removes nothing and just sets its values. The caller has to call Record on the result for it to
// be recorded.
TokenChange CredentialObjects::Removal(pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                                       const std::shared_ptr<pnc::pnc_common::TokenChangeRecords>& records,
                                       const std::string& name, const Objects& objects,
                                       const pnc::pnc_common::TokenChangeRecords::Values& values) {
    TokenChange change(wrapper, records, name);
    for (const auto& [kind, label] : objects) {
        change.Remove(kind, label);
    }
    for (const auto& [key, value] : values) {
        change.SetValue(key, value);
    }
    return change;
}

// The change object is gone when this returns; the stored record is what remains, and a
// TokenChange can be built again from it with FromRecord.
bool CredentialObjects::RecordRemoval(pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                                      const std::shared_ptr<pnc::pnc_common::TokenChangeRecords>& records,
                                      const std::string& name, const Objects& objects,
                                      const pnc::pnc_common::TokenChangeRecords::Values& values) {
    return Removal(wrapper, records, name, objects, values).Record();
}

}  // namespace pnc::pnc_service::pnc_contr_certif
