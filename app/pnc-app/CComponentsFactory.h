#pragma once

#include <chrono>
#include <memory>

#include "app/CPnCFacadeComponent.h"
#include "common/Base64Interface.h"
#include "common/JsonParserInterface.h"

namespace pnc {

// The one place that knows the class of each component: one operation per
// component kind, each making the component (and the proxy wrapper it is
// built over). A component whose subsystem is not part of this build comes
// back empty; the component manager then logs it as absent and goes on with
// the rest. Tests derive from it to hand the manager recording fakes.
class CComponentsFactory {
public:
    using Component = std::shared_ptr<CPnCFacadeComponent>;

    virtual ~CComponentsFactory() = default;

    virtual Component ImmobilizerClient();    // kind 8
    virtual Component AuthentictimeClient();  // kind 9
    virtual Component PrivacysetupClient();   // kind 11
    virtual Component Persistence();          // kind 5
    virtual Component PrivacyModeMediator();  // kind 12
    virtual Component AuthenticationService();  // kind 1
    virtual Component TrelAdapterClient();      // kind 2
    virtual Component StateMachinePnC();        // kind 3
    virtual Component ZornManager();            // kind 4
    virtual Component DiagInterface();          // kind 6
    virtual Component ContainerHandler(std::shared_ptr<pnc_common::Base64Interface> base64,
                                       std::shared_ptr<pnc_common::JsonParserInterface> jsonParser);  // kind 7
    virtual Component ValidityCheckTimer(std::chrono::seconds period);                               // kind 10
    virtual Component AuthentictimeMonitor();                                                        // kind 13
};

}  // namespace pnc
