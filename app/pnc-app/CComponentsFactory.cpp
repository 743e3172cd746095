/*
 * Builds each component as a fresh object of its concrete class and returns it as a pointer to the
 * common component base. Nothing is cached here: a second call makes a second object, and its
 * lifetime is left to whoever holds the pointer. The three service clients are built over a proxy
 * wrapper created in the same expression, while the container handler and the validity check timer
 * take what they need from the caller.
 */
#include "app/pnc-app/CComponentsFactory.h"

#include "app/Persistence.h"
#include "auth_service/CPnCAuthenticationService.h"
#include "clients/CPnCTrelAdapterClient.h"
#include "clients/CServicePrivacysetupClient.h"
#include "clients/CServicePrivacysetupProxyWrapper.h"
#include "clients/authentictime/CServiceAuthentictimeClient.h"
#include "clients/authentictime/CServiceAuthentictimeProxyWrapper.h"
#include "clients/immobilizer/CServiceImmobilizerClient.h"
#include "clients/immobilizer/CServiceImmobilizerProxyWrapper.h"
#include "diagnostics/DiagInterfaceImpl.h"
#include "pnc_state/AuthentictimeMonitor.h"
#include "pnc_state/CStateMachinePnC.h"
#include "pnc_state/PrivacyModeMediator.h"
#include "pnc_state/ValidityCheckTimerSubject.h"
#include "zorn_manager/ContainerHandler.h"
#include "zorn_manager/CZornManager.h"

namespace pnc {

CComponentsFactory::Component CComponentsFactory::ImmobilizerClient() {
    return std::make_shared<pnc_service::pnc_immobilizer_clt::CServiceImmobilizerClient>(
        std::make_shared<pnc_service::pnc_immobilizer_clt::CServiceImmobilizerProxyWrapper>());
}

CComponentsFactory::Component CComponentsFactory::AuthentictimeClient() {
    return std::make_shared<pnc_service::pnc_authentictime_clt::CServiceAuthentictimeClient>(
        std::make_shared<pnc_service::pnc_authentictime_clt::CServiceAuthentictimeProxyWrapper>());
}

CComponentsFactory::Component CComponentsFactory::PrivacysetupClient() {
    using namespace pnc_service::pnc_privacysetup_clt;
    return std::make_shared<CServicePrivacysetupClient>(std::make_shared<CServicePrivacysetupProxyWrapper>());
}

CComponentsFactory::Component CComponentsFactory::Persistence() {
    return std::make_shared<pnc_service::pnc_service_persistence::Persistence>();
}

// Inside this class the bare name PrivacyModeMediator means the method, so the namespace is needed
// to reach the component's class. The same holds for Persistence, ContainerHandler and
// AuthentictimeMonitor.
CComponentsFactory::Component CComponentsFactory::PrivacyModeMediator() {
    return std::make_shared<pnc_service::pnc_privacy_mode_mdt::PrivacyModeMediator>();
}

CComponentsFactory::Component CComponentsFactory::AuthenticationService() {
    return std::make_shared<pnc_service::pnc_auth::CPnCAuthenticationService>();
}

CComponentsFactory::Component CComponentsFactory::TrelAdapterClient() {
    return std::make_shared<pnc_service::pnc_trel_adapter::CPnCTrelAdapterClient>();
}

CComponentsFactory::Component CComponentsFactory::StateMachinePnC() {
    return std::make_shared<pnc_service::pnc_sm_pnc::CStateMachinePnC>();
}

CComponentsFactory::Component CComponentsFactory::ZornManager() {
    return std::make_shared<pnc_zorn::mngr::CZornManager>();
}

CComponentsFactory::Component CComponentsFactory::DiagInterface() {
    return std::make_shared<diag::DiagInterfaceImpl>();
}

// Both pointers arrive by value and are moved on, so a caller that passes its own copies keeps
// them. An empty pointer is forwarded as it comes, without a check here.
CComponentsFactory::Component CComponentsFactory::ContainerHandler(
    std::shared_ptr<pnc_common::Base64Interface> base64, std::shared_ptr<pnc_common::JsonParserInterface> jsonParser) {
    return std::make_shared<pnc_service::pnc_service_container_handler::ContainerHandler>(std::move(base64),
                                                                                         std::move(jsonParser));
}

// Coarser units convert by themselves, so std::chrono::minutes{2} arrives as 120 seconds;
// milliseconds need an explicit duration_cast, which drops the fraction.
CComponentsFactory::Component CComponentsFactory::ValidityCheckTimer(std::chrono::seconds period) {
    return std::make_shared<pnc_service::pnc_validity_check_timer::ValidityCheckTimerSubject>(period);
}

CComponentsFactory::Component CComponentsFactory::AuthentictimeMonitor() {
    return std::make_shared<pnc_service::authentictime_monitor::AuthentictimeMonitor>();
}

}  // namespace pnc
