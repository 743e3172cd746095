/*
 * Makes the concrete objects behind the pointers that the common elements builder works with, a
 * new one on each call of a creating method. The results feed one another: the crypto wrapper goes
 * into the credential store, both go to the actions visitor and the certificate handler, and the
 * timer subject goes into the handler and the authentication state machine. The factory keeps none
 * of them, so the caller must hold what later calls need.
 */
#include "app/pnc-app/CCommonElementsFactory.h"

#include "auth_service/CStateMachineAuthentication.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "certificate_handler/CContractsCertificatesHandler.h"
#include "crypto/CCH_ImplementationApi_BotanNUVA.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"

namespace pnc::pnc_common {

CCommonElementsFactory::CryptoWrapper CCommonElementsFactory::CryptoLibraryWrapper() {
    return std::make_shared<CCryptoLibraryWrapperBotan_new_NUVA>();
}

CCommonElementsFactory::CredentialStore CCommonElementsFactory::CredentialStoreModel(
    const CryptoWrapper& cryptoWrapper) {
    return std::make_shared<pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::
                                CCH_ImplementationApi_BotanNUVA>(cryptoWrapper);
}

bool CCommonElementsFactory::SetActionsVisitorResources(const CryptoWrapper& cryptoWrapper,
                                                        const CredentialStore& store, const ChangeRecords& records) {
    pnc_service::pnc_contr_certif::pnc_contr_certif_vis::CCHProxyActionsVisitor::instance().SetResourcesRef(
        cryptoWrapper, store, records);
    // The visitor is reached through instance(), so this implementation has no case that gives
    // false.
    return true;
}

// Comes back as the base element pointer; the methods that take a TimerSubject need it cast to the
// derived class first.
CCommonElementsFactory::Element CCommonElementsFactory::AuthenticationTimerSubject() {
    return std::make_shared<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject>();
}

CCommonElementsFactory::Element CCommonElementsFactory::ContractsCertificatesHandler(
    const CryptoWrapper& cryptoWrapper, const CredentialStore& store, const TimerSubject& timerSubject,
    const ChangeRecords& records) {
    // The handler cannot work without the store.
    if (!store) {
        return nullptr;
    }
    return std::make_shared<pnc_service::pnc_contr_certif::CContractsCertificatesHandler>(cryptoWrapper, store,
                                                                                           timerSubject, records);
}

CCommonElementsFactory::Element CCommonElementsFactory::StateMachineAuthentication(const TimerSubject& timerSubject) {
    return std::make_shared<pnc_service::pnc_sm_auth::CStateMachineAuthentication>(timerSubject);
}

void CCommonElementsFactory::RegisterContractsCertificatesHandlerObserver(const Element& element) {
    // The cast gives null for an empty pointer as well as for another class, so an element that
    // was not made is passed over too.
    if (const auto handler =
            std::dynamic_pointer_cast<pnc_service::pnc_contr_certif::CContractsCertificatesHandler>(element)) {
        handler->RegisterObserver();
    }
}

void CCommonElementsFactory::RegisterStateMachineAuthenticationObserver(const Element& element) {
    if (const auto stateMachine =
            std::dynamic_pointer_cast<pnc_service::pnc_sm_auth::CStateMachineAuthentication>(element)) {
        stateMachine->RegisterObserver();
    }
}

}  // namespace pnc::pnc_common
