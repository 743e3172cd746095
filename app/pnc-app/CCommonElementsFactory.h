#pragma once

#include <memory>

#include "app/CAuthenticationTimerSubject.h"
#include "app/CPnCFacadeElement.h"
#include "crypto/CCH_ImplementationInterface.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/TokenChangeRecords.h"

namespace pnc::pnc_common {

// The one place that knows the classes of the objects the common elements
// builder owns: one operation per object. An object whose subsystem is not
// part of this build comes back empty (the visitor hand-over gives false);
// the builder then logs it as absent and goes on with the rest. Tests derive
// from it to hand the builder fakes.
class CCommonElementsFactory {
public:
    using CryptoWrapper = std::shared_ptr<CCryptoLibraryWrapperBotan_new_NUVA_Intf>;
    using CredentialStore =
        std::shared_ptr<pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ImplementationInterface>;
    using TimerSubject = std::shared_ptr<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject>;
    using Element = std::shared_ptr<CPnCFacadeElement>;
    // Where token changes are recorded; empty: they are not.
    using ChangeRecords = std::shared_ptr<TokenChangeRecords>;

    virtual ~CCommonElementsFactory() = default;

    virtual CryptoWrapper CryptoLibraryWrapper();
    virtual CredentialStore CredentialStoreModel(const CryptoWrapper& cryptoWrapper);
    // Hands both to the contract certificate handler's process-wide actions
    // visitor (built here on first use); false when there is no visitor.
    virtual bool SetActionsVisitorResources(const CryptoWrapper& cryptoWrapper, const CredentialStore& store,
                                            const ChangeRecords& records);

    virtual Element AuthenticationTimerSubject();  // element kind 1
    virtual Element ContractsCertificatesHandler(const CryptoWrapper& cryptoWrapper, const CredentialStore& store,
                                                 const TimerSubject& timerSubject,
                                                 const ChangeRecords& records);  // element kind 2
    virtual Element StateMachineAuthentication(const TimerSubject& timerSubject);    // element kind 3

    // Each lets the element register itself with its authentication timer
    // subject for Stop and Timeout; an element of another class is left alone.
    virtual void RegisterContractsCertificatesHandlerObserver(const Element& element);
    virtual void RegisterStateMachineAuthenticationObserver(const Element& element);
};

}  // namespace pnc::pnc_common
