/*
 * Finds or builds the service object and attaches three fresh resources to it, which the getters
 * hand out as copies. InitServices takes one of two paths: the registry path queries, adopts, then
 * sets callbacks and subscribes, so a later arrival reaches SetprivacysetupResources through
 * OnServiceAdded; the static path builds everything locally and subscribes to nothing. The held
 * pointers share m_mutex, which is not recursive, so code holding it must not call the getters,
 * NeedsService or SetprivacysetupResources.
 */
#include "clients/PrivacysetupClient.h"

#include <exception>
#include <stdexcept>

#include "platform/log/Logging.h"
#include "platform/zorn/ProjectNeeds.h"
#include "platform/zorn/client/Query.h"
#include "platform/zorn/client/rest/EventPolicy.h"
#include "platform/zorn/common/rest/Allocator.h"

namespace {

using zorn::client::privacysetup::Privacysetup;

// How the registry subscription is asked for: triggered events, 500 ms.
constexpr std::uint64_t kRegistryIntervalUs = 500000;

}  // namespace

PrivacysetupClient::PrivacysetupClient(std::string name, std::string configurationPath)
    : zorn::Client(std::move(name), std::move(configurationPath)),
      m_logger(ara::log::CreateLogger("PSZC", "Privacysetup zorn client model")) {}

PrivacysetupClient::~PrivacysetupClient() = default;

void PrivacysetupClient::StopFollowing() {
    // Goes through the base class's registries, because m_service_registry names just the last one
    // tried.
    for (const auto& registry : GetServiceRegistries()) {
        registry->Unsubscribe();
    }
}

void PrivacysetupClient::InitServices(const std::string& name, const std::string& configurationPath,
                                      bool useRegistries) {
    if (useRegistries) {
        InitServicesFromRegistries();
    } else {
        InitStaticServices(name, configurationPath);
    }
}

void PrivacysetupClient::InitServicesFromRegistries() {
    const auto registries = GetServiceRegistries();
    // Past this check the loop below runs at least once, so `registry` is assigned before the
    // callbacks are set on it.
    if (registries.empty()) {
        throw std::runtime_error("No service registry configured");
    }
    std::shared_ptr<zorn::ServiceRegistry> registry;
    for (const auto& candidate : registries) {
        registry = candidate;
        {
            // The lock ends before the query, so the getters are not blocked while the registry
            // answers.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_service_registry = registry;
        }
        const auto services = registry->GetServices(zorn::Query().FilterByName(Privacysetup::kName), false);
        // With registries listing 0, 1 and 2 matches, the second is adopted and the third is never
        // asked, so nothing is thrown. A client that already holds a service adopts none here and
        // ends up following the last registry.
        if (services.size() == 1 && !GetPrivacysetup()) {
            // The cast relies on MakeService having built a Privacysetup for this name.
            SetprivacysetupResources(std::dynamic_pointer_cast<Privacysetup>(services.front()));
            registry->Add(GetPrivacysetup());
            break;
        }
        if (services.size() > 1) {
            // Leaves before any callback or subscription exists, though m_service_registry already
            // names this registry.
            throw std::domain_error("Invalid amount of services found");
        }
    }
    // Bound weakly: the registry belongs to this client and may outlive it by
    // the last callback that runs while the client is destroyed.
    const std::weak_ptr<zorn::Client> self = weak_from_this();
    // Unless a shared_ptr owns the client, `self` is empty and both callbacks do nothing.
    registry->SetPostAddCallback([self](std::shared_ptr<zorn::BaseXObject> object) {
        if (const auto client = std::static_pointer_cast<PrivacysetupClient>(self.lock())) {
            client->OnServiceAdded(object);
        }
    });
    registry->SetPostRemoveCallback([self](std::shared_ptr<zorn::BaseXObject> object) {
        if (const auto client = std::static_pointer_cast<PrivacysetupClient>(self.lock())) {
            client->OnServiceRemoved(object);
        }
    });
    // Subscribing comes last so that the first event already finds both callbacks in place.
    registry->Subscribe(zorn::Query().FilterByName({Privacysetup::kName}), false, ara::rest::EventPolicy::kTriggered,
                        kRegistryIntervalUs, "");
}

void PrivacysetupClient::InitStaticServices(const std::string& name, const std::string& configurationPath) {
    const auto restClient = std::make_shared<ara::rest::Client>(name, configurationPath, GetReadBudget());
    const auto registry =
        std::make_shared<zorn::ServiceRegistry>(ara::rest::Uri::Builder(kStaticRegistryEndpoint).ToUri());
    const auto service = ara::rest::MakeSharedPointer<Privacysetup>(
        ara::rest::GetDefaultAllocator(), restClient, ara::rest::Uuid(),
        ara::rest::Uri::Builder(Privacysetup::kPath).ToUri(), Privacysetup::kName);
    {
        // Storing the service first makes SetprivacysetupResources see a live one and keep this
        // REST client. The block must close before that call, which takes the same mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rest_client = restClient;
        m_service_registry = registry;
        m_privacysetup = service;
    }
    SetprivacysetupResources(service);
    registry->Add(service);
    Add(registry);
}

void PrivacysetupClient::SetprivacysetupResources(const std::shared_ptr<Privacysetup>& service) {
    if (!service) {
        return;
    }
    auto* allocator = ara::rest::GetDefaultAllocator();
    std::lock_guard<std::mutex> lock(m_mutex);
    // When a live service is held and another is passed in, the held one and its REST client stay,
    // and the new resources go to the held one.
    if (!m_privacysetup || m_privacysetup->IsDeleted()) {
        m_privacysetup = service;
        m_rest_client = service->GetClient();
    }
    m_privacy_groups = ara::rest::MakeSharedPointer<PrivacyGroups>(allocator, m_rest_client);
    m_privacy_modes = ara::rest::MakeSharedPointer<PrivacyModes>(allocator, m_rest_client);
    m_stored_user_privacy_groups = ara::rest::MakeSharedPointer<StoredUserPrivacyGroups>(allocator, m_rest_client);
    m_privacysetup->Add(m_privacy_groups);
    m_privacysetup->Add(m_privacy_modes);
    m_privacysetup->Add(m_stored_user_privacy_groups);
}

std::shared_ptr<zorn::Service> PrivacysetupClient::MakeService(const std::shared_ptr<ara::rest::Client>& client,
                                                               const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                               std::string name) {
    auto* allocator = ara::rest::GetDefaultAllocator();
    if (name == Privacysetup::kName) {
        return ara::rest::MakeSharedPointer<Privacysetup>(allocator, client, uuid, uri, std::move(name));
    }
    return ara::rest::MakeSharedPointer<zorn::Service>(allocator, client, uuid, uri, std::move(name));
}

bool PrivacysetupClient::NeedsService() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_privacysetup || m_privacysetup->IsDeleted();
}

void PrivacysetupClient::OnServiceAdded(const std::shared_ptr<zorn::BaseXObject>& object) {
    // SetprivacysetupResources repeats the test under its own lock, since the state can change
    // once NeedsService has released it.
    if (object && object->GetName() == Privacysetup::kName && NeedsService()) {
        SetprivacysetupResources(std::dynamic_pointer_cast<Privacysetup>(object));
    }
}

void PrivacysetupClient::OnServiceRemoved(const std::shared_ptr<zorn::BaseXObject>& object) {
    const auto service = GetPrivacysetup();
    if (!object || object->GetName() != Privacysetup::kName || !service) {
        return;
    }
    // Held over the loop and ClearResources, so marking and clearing are one step for whoever
    // takes the same lock.
    const auto resourcesLock = service->LockResources();
    for (const auto& resource : service->GetResources()) {
        // Both flags are set before the callback runs, so it sees the resource as already deleted;
        // a resource without a callback is still marked.
        resource->SetNew(true);
        resource->SetDeleted(true);
        const auto parent = resource->GetParent();
        const auto onRemove = parent ? parent->GetPostRemoveCallback() : nullptr;
        if (!onRemove) {
            continue;
        }
        // Caught per resource, so one throwing callback neither keeps the others from being told
        // nor skips ClearResources.
        try {
            onRemove(resource);
        } catch (const std::exception& error) {
            m_logger.LogError() << "PostRemoveCallback throws " << error.what();
        } catch (...) {
            m_logger.LogError() << "PostRemoveCallback throws ";
        }
    }
    // The client's own resource pointers stay set, so the getters return the removed resources
    // until the next adoption replaces them.
    service->ClearResources();
}

std::shared_ptr<Privacysetup> PrivacysetupClient::GetPrivacysetup() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_privacysetup;
}

std::shared_ptr<PrivacysetupClient::PrivacyGroups> PrivacysetupClient::GetPrivacysetupPrivacyGroups() const {
    // The copy made under the lock keeps the resource alive after a replacement, but a caller must
    // ask again to get the new one.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_privacy_groups;
}

std::shared_ptr<PrivacysetupClient::PrivacyModes> PrivacysetupClient::GetPrivacysetupPrivacyModes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_privacy_modes;
}

std::shared_ptr<PrivacysetupClient::StoredUserPrivacyGroups>
PrivacysetupClient::GetPrivacysetupStoredUserPrivacyGroups() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stored_user_privacy_groups;
}
