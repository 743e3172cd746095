/*
 * Reaches the main server's switch and status elements for the status handler. The list getters
 * ask the merged server for its resource at each call and turn a missing one into an empty list,
 * while Notify and Add are skipped when there is no server.
 */
#include "zorn_manager/StatusHandlerWrapper.h"

namespace pnc::pnc_zorn::resource_handlers {
namespace {

// Collects the elements whose dynamic type is Element, in the resource's order. Elements of
// another type, and null ones, fail the cast and are left out.
template <class Element>
std::vector<std::shared_ptr<Element>> ElementsOf(const std::shared_ptr<zorn::ServerResource>& resource) {
    std::vector<std::shared_ptr<Element>> elements;
    if (resource) {
        for (const auto& element : resource->GetElements()) {
            if (auto typed = std::dynamic_pointer_cast<Element>(element)) {
                elements.push_back(std::move(typed));
            }
        }
    }
    return elements;
}

}  // namespace

StatusHandlerWrapper::StatusHandlerWrapper(
    std::shared_ptr<pnc::pnc_zorn::merged_zorn::MergedServerInterface> mergedServer)
    : m_mergedServer(std::move(mergedServer)) {}

std::vector<std::shared_ptr<ZornServer::SwitchControlObject>> StatusHandlerWrapper::GetSwitchControlsValues() {
    const auto controls = m_mergedServer->GetSwitchControlsRef();
    // The resource has a typed getter of its own, so no cast through ElementsOf is needed here.
    return controls ? controls->GetSwitchControlObjects()
                    : std::vector<std::shared_ptr<ZornServer::SwitchControlObject>>();
}

std::vector<std::shared_ptr<ZornServer::SwitchIndicationObject>> StatusHandlerWrapper::GetSwitchIndications() {
    return ElementsOf<ZornServer::SwitchIndicationObject>(m_mergedServer->GetSwitchIndicationsRef());
}

std::vector<std::shared_ptr<ZornServer::PncStatusObject>> StatusHandlerWrapper::GetPncStatusObjects() {
    return ElementsOf<ZornServer::PncStatusObject>(m_mergedServer->GetPncStatusRef());
}

void StatusHandlerWrapper::UpdatePncStatusObjects(std::shared_ptr<ZornServer::PncStatusObject> status) {
    if (const auto server = m_mergedServer->GetZorn()) {
        server->Notify(status);
    }
}

void StatusHandlerWrapper::AddStatusObject(std::shared_ptr<ZornServer::PncStatusObject> status) {
    if (const auto server = m_mergedServer->GetZorn()) {
        server->Add(status);
    }
}

}  // namespace pnc::pnc_zorn::resource_handlers
