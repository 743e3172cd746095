#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/log/Logger.h"
#include "zorn_manager/FailedElements.h"
#include "zorn_manager/PendingCreation.h"
#include "zorn_manager/RootCaHandlerInterface.h"

namespace pnc::pnc_zorn::resource_handlers {

// The pncRootCaCertificateContainers resource: a client creates an element
// with the "cdn" reference of an uploaded root CA container, which the manager
// installs; the element shows the outcome. Only the element of the installed
// container stays among the installed ones: a successful installation removes
// the one before it; of the failed ones only the newest few stay
// (FailedElements). At start-up an element shows a container already
// installed.
//
// Creations are matched to their references by PendingCreation, so the
// start-up element, whose post-add callbacks the library runs too, is not
// taken for a creation. Callbacks hold the handler weakly (the manager and
// the resource hold it). The installed elements are touched by Init (before
// the server serves), by the post-add callback, which the library runs for
// one creation at a time, and by the manager's retry of standing changes:
// one mutex guards them.
class RootCaHandler : public RootCaHandlerInterface, public std::enable_shared_from_this<RootCaHandler> {
public:
    using PncRootCaCertificateContainerObject = ZornServer::PncRootCaCertificateContainerObject;

    RootCaHandler();
    ~RootCaHandler() override;

    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_RCA> manager) override;
    void SetRootCaRef(std::shared_ptr<ZornServer::PncRootCaCertificateContainers> rootCaContainers) override;
    void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) override;
    void SetPncStateMachine(std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) override;
    // Installs the callbacks, then adds the element of an installed container.
    void Init() override;
    void ShowInstalledContainer() override;

    // A creation passes when its "rootCertificateContainerRef" names an object
    // of the store; the field then holds the reference object.
    bool RootCA_POSTPreAddCallback(const std::shared_ptr<zorn::BaseXObject>& element);

private:
    void SetPreCallbacks();
    void SetPostCallbacks();
    void PostAdd(const std::shared_ptr<zorn::BaseXObject>& element);
    void KeepInstalled(const std::shared_ptr<PncRootCaCertificateContainerObject>& element);
    void AddInstalledContainer();
    // The object the reference text stands for in the element: name `field`,
    // the stored object's Uuid, the reference as its URI.
    std::shared_ptr<PncRootCaCertificateContainerObject> ConvertStringToJsonAfterPostFromClient(
        const std::string& reference, const ara::rest::Uuid& uuid, const std::string& field) const;

    ara::log::Logger& m_logger;
    std::shared_ptr<ZornServer::PncRootCaCertificateContainers> m_rootCaContainers;
    // Held weakly: the manager holds this handler.
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_RCA> m_manager;
    std::mutex m_mutex_installed;
    // Oldest first; one element between callbacks.
    std::deque<std::shared_ptr<PncRootCaCertificateContainerObject>> m_installed;
    std::shared_ptr<zorn::server::cdn::Certificates> m_cdnCertificates;
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> m_stateMachine;
    PendingCreation m_pending;
    FailedElements m_failedElements;
};

}  // namespace pnc::pnc_zorn::resource_handlers
