/*
 * Builds the service tree of the main server and routes typed elements into it. InitServices
 * creates two services, FactoryReset with one resource and PlugAndChargeCertificateAdministration
 * with seven, and hands both to the base server. The Add and Remove overloads then pick the
 * resource by the element's type and forward to it. They dereference the members directly, so
 * InitServices has to run before the first of them.
 */
#include "zorn_model/ZornServer.h"

#include <vector>

#include "platform/zorn/common/rest/Allocator.h"

ZornServer::ZornServer(std::string name, std::string configurationPath)
    : zorn::Server(std::move(name), std::move(configurationPath)) {
    // Any local user can reach the port: only a client that holds the secret
    // may read or change credentials.
    RequireClientSecret();
}

namespace {

// Default-constructs a node of the tree through the library's default allocator, the one
// MakeServer uses for the server itself.
template <class T>
std::shared_ptr<T> MakeShared() {
    return ara::rest::MakeSharedPointer<T>(ara::rest::GetDefaultAllocator());
}

}  // namespace

void ZornServer::InitServices() {
    // The members are written without a lock, so this must finish before other threads get hold of
    // the server.
    m_factoryReset = MakeShared<FactoryReset>();
    m_resets = MakeShared<Resets>();
    // The resource goes into its service first, so the server receives a service that is already
    // filled.
    m_factoryReset->Add(m_resets);
    zorn::Server::Add(m_factoryReset);

    // The service is offered to the server again with each resource: the
    // server keeps the first offer, the same object, which by then holds every
    // resource.
    m_certificateAdministration = MakeShared<PlugAndChargeCertificateAdministration>();
    m_vehicleCertificates = MakeShared<PncVehicleCertificates>();
    m_switchControls = MakeShared<SwitchControls>();
    m_rootCaContainers = MakeShared<PncRootCaCertificateContainers>();
    m_switchIndications = MakeShared<SwitchIndications>();
    m_unknownRootCa = MakeShared<UnknownRootCaCertificates>();
    m_status = MakeShared<PncStatus>();
    m_contracts = MakeShared<PncContracts>();
    // Copying into base class pointers lets one loop attach resources of different types. The list
    // shares ownership with the members, so nothing is released when it goes out of scope. A
    // resource missing here would still have a working getter but would not be attached to the
    // service.
    const std::vector<std::shared_ptr<zorn::ServerResource>> resources{
        m_vehicleCertificates, m_switchControls, m_rootCaContainers, m_switchIndications,
        m_unknownRootCa,       m_status,         m_contracts};
    for (const auto& resource : resources) {
        m_certificateAdministration->Add(resource);
        zorn::Server::Add(m_certificateAdministration);
    }
}

void ZornServer::Add(const std::shared_ptr<ResetObject>& element) { m_resets->Add(element); }

void ZornServer::Add(const std::shared_ptr<PncVehicleCertificateObject>& element) {
    m_vehicleCertificates->Add(element);
}

void ZornServer::Add(const std::shared_ptr<SwitchControlObject>& element) { m_switchControls->Add(element); }

void ZornServer::Add(const std::shared_ptr<PncRootCaCertificateContainerObject>& element) {
    m_rootCaContainers->Add(element);
}

void ZornServer::Add(const std::shared_ptr<SwitchIndicationObject>& element) { m_switchIndications->Add(element); }

void ZornServer::Add(const std::shared_ptr<UnknownRootCaCertificateObject>& element) { m_unknownRootCa->Add(element); }

void ZornServer::Add(const std::shared_ptr<PncStatusObject>& element) { m_status->Add(element); }

void ZornServer::Add(const std::shared_ptr<PncContractObject>& element) { m_contracts->Add(element); }

// Only the element's Uuid is used, so another object carrying the same Uuid removes the stored one
// too. The pointer is dereferenced and must not be empty; this holds for each Remove overload.
void ZornServer::Remove(const std::shared_ptr<ResetObject>& element) { m_resets->Remove(element->GetUuid()); }

void ZornServer::Remove(const std::shared_ptr<PncVehicleCertificateObject>& element) {
    m_vehicleCertificates->Remove(element->GetUuid());
}

void ZornServer::Remove(const std::shared_ptr<SwitchControlObject>& element) {
    m_switchControls->Remove(element->GetUuid());
}

void ZornServer::Remove(const std::shared_ptr<PncRootCaCertificateContainerObject>& element) {
    m_rootCaContainers->Remove(element->GetUuid());
}

void ZornServer::Remove(const std::shared_ptr<SwitchIndicationObject>& element) {
    m_switchIndications->Remove(element->GetUuid());
}

void ZornServer::Remove(const std::shared_ptr<UnknownRootCaCertificateObject>& element) {
    m_unknownRootCa->Remove(element->GetUuid());
}

void ZornServer::Remove(const std::shared_ptr<PncStatusObject>& element) { m_status->Remove(element->GetUuid()); }

void ZornServer::Remove(const std::shared_ptr<PncContractObject>& element) { m_contracts->Remove(element->GetUuid()); }
