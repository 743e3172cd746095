#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "app/SingletonTokenCTOR.h"
#include "certificate_handler/CCH_ActionVisitor.h"
#include "crypto/CCH_ImplementationInterface.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/TokenChangeRecords.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

// The process-wide door of every action: runs one action of the process at a
// time (the execution mutex is held for the whole action) on the default
// visitor, which it creates on first use from the resources set at start-up.
//
// Locks: execution mutex, then (only around the creation of the default
// visitor) the instance mutex; the work then takes the crypto wrapper's and
// the credential store's locks inside the execution mutex. The execution
// mutex is recursive, so that a thread holding it for a sequence of actions
// (Exclusive) runs its own actions inside.
class CCHProxyActionsVisitor : public pnc_contr_certif_intf::CCH_ActionVisitor<CCHProxyActionsVisitor>,
                               public pnc_common::templates::singletons::SingletonTokenCTOR<CCHProxyActionsVisitor> {
public:
    using CryptoWrapper = std::shared_ptr<pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf>;
    using CredentialStore = std::shared_ptr<pnc_contr_certif_intf::CCH_ImplementationInterface>;
    using TokenChangeRecords = std::shared_ptr<pnc_common::TokenChangeRecords>;

    explicit CCHProxyActionsVisitor(token);

    // Keeps them for the default visitor still to be made; one that exists
    // keeps what it was made with. Takes no lock: called once at start-up,
    // before any action runs. Without records the token changes are not
    // recorded.
    void SetResourcesRef(CryptoWrapper crypto_wrapper, CredentialStore credential_store,
                         TokenChangeRecords records = nullptr);
    // Drops the resources and the default visitor (tests, between tokens).
    // Takes no lock.
    void ResetResources();
    // Creates the default visitor when both resources are set and none exists.
    void CheckInstanceVs();
    // Holds the execution mutex until the lock ends: no action of another
    // thread runs in between, so that several actions and the steps between
    // them change the token as one.
    std::unique_lock<std::recursive_mutex> Exclusive();

private:
    using Work = std::function<bool(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor)>;

    friend class pnc_contr_certif_intf::CCH_ActionVisitor<CCHProxyActionsVisitor>;

    template <typename Action>
    bool Visit(Action& action) {
        return Run([&action](pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) {
            return visitor.ExecuteAction(action);
        }, ChangesToken(action));
    }
    // Whether an action writes the token; those that only read it, or check
    // what it was handed, run also while the token folder is displaced.
    template <typename Action>
    static bool ChangesToken(const Action&) {
        return true;
    }
    static bool ChangesToken(const pnc_contr_certif_act::CCHAct_SignMsgWith_ECU_PK&) { return false; }
    static bool ChangesToken(const pnc_contr_certif_act::CCHAct_ContrValidateCrtProvServChain&) { return false; }
    static bool ChangesToken(const pnc_contr_certif_act::CCHAct_ContrValidateFragments&) { return false; }
    static bool ChangesToken(const pnc_contr_certif_act::CCHAct_ContrValidateSignature&) { return false; }
    // The work of an action on the default visitor, under the execution
    // mutex. False, with "CCHProxyActionsVisitor::ExecuteActionT FAILED",
    // when the resources are not set (the work then does not run) or the
    // work failed. Work that changes the token does not run either, with one
    // error line naming both folders, once the token folder that this
    // process holds is no longer the one its path names
    // (SoftHsmTokenLock::Displaced): SoftHSM2 would write the folder in its
    // place.
    bool Run(const Work& work, bool changes_token);
    // Whether the token folder held is still the one SoftHSM2 writes; one
    // error line when not. Every action that changes the token asks first.
    bool HoldsTokenFolder();
    // The default visitor, made if need be; null without both resources.
    // Takes the instance mutex.
    pnc_contr_certif_intf::CCH_ActionExecutionInterface* DefaultVisitor();

    std::recursive_mutex m_mutex_execution;
    std::mutex m_mutex_instance;
    CredentialStore m_credential_store;
    CryptoWrapper m_crypto_wrapper;
    TokenChangeRecords m_records;
    std::unique_ptr<pnc_contr_certif_intf::CCH_ActionExecutionInterface> m_default_visitor;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
