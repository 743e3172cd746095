/*
 * Turns the configured endpoints into registries and answers lookups by asking each registry in
 * turn. Initialize loads the configuration and passes each new registry to Add, which gives it a
 * weak pointer back to this client; the registry later calls MakeService through it. The client
 * must therefore be held by a shared pointer before Initialize runs: otherwise that pointer is
 * empty and the registries make plain Services, whatever a subclass overrides.
 */
#include "platform/zorn/client/Client.h"

#include <stdexcept>

#include "platform/zorn/client/rest/ClientConfiguration.h"

namespace zorn {

Client::Client(std::string name, std::string configurationPath)
    : m_name(std::move(name)), m_configurationPath(std::move(configurationPath)) {}

Client::~Client() = default;

std::size_t Client::GetSize() const { return m_registries.Size(); }

// The first match ends the search, so an object known to two registries comes from the one GetAll
// lists first.
template <class Find>
std::shared_ptr<BaseXObject> Client::FindInRegistries(const Find& find) const {
    for (const auto& registry : m_registries.GetAll()) {
        if (auto found = find(*registry)) {
            return found;
        }
    }
    return nullptr;
}

std::shared_ptr<BaseXObject> Client::FindByUuidRecursive(const ara::rest::Uuid& uuid) const {
    return FindInRegistries([&](const BaseXObject& registry) { return registry.FindByUuidRecursive(uuid); });
}

std::shared_ptr<BaseXObject> Client::FindByUuidRecursive(const std::string& uuid) const {
    try {
        return FindByUuidRecursive(ara::rest::Uuid::FromString(uuid));
    } catch (const std::invalid_argument&) {
        // Text that is no Uuid counts as not found, so callers need not catch anything.
        return nullptr;
    }
}

std::shared_ptr<BaseXObject> Client::FindByUriRecursive(const ara::rest::Uri& uri) const {
    return FindByUriRecursive(uri.ToString());
}

std::shared_ptr<BaseXObject> Client::FindByUriRecursive(const std::string& uri) const {
    return FindInRegistries([&](const BaseXObject& registry) { return registry.FindByUriRecursive(uri); });
}

std::shared_ptr<BaseXObject> Client::FindByNameRecursive(const std::string& name) const {
    return FindInRegistries([&](const BaseXObject& registry) { return registry.FindByNameRecursive(name); });
}

// The service is not attached to a registry here; the caller decides that. A std::invalid_argument
// thrown by an override makes the registry log and skip the service.
std::shared_ptr<Service> Client::MakeService(const std::shared_ptr<ara::rest::Client>& client,
                                             const ara::rest::Uuid& uuid, const ara::rest::Uri& uri, std::string name) {
    return std::make_shared<Service>(client, uuid, uri, std::move(name));
}

void Client::Initialize() {
    const auto configuration = ara::rest::ClientConfiguration::Load(m_configurationPath);
    for (const auto& endpoint : configuration.registries) {
        std::shared_ptr<ara::rest::Client> client;
        try {
            client = std::make_shared<ara::rest::Client>(ara::rest::Uri::Builder(endpoint).ToUri(), configuration,
                                                         m_readBudget);
        } catch (const std::invalid_argument& error) {
            // std::invalid_argument is no std::runtime_error, so it is turned into the type
            // Initialize promises, with the client's name added.
            throw std::runtime_error("client configuration of " + m_name + ": " + error.what());
        }
        Add(std::make_shared<ServiceRegistry>(client));
    }
}

std::vector<std::shared_ptr<ServiceRegistry>> Client::GetServiceRegistries() const {
    return m_registries.GetAllOf<ServiceRegistry>();
}

bool Client::Add(std::shared_ptr<ServiceRegistry> registry) {
    if (!m_registries.Add(registry)) {
        return false;
    }
    // Set only once the registry is accepted. The pointer is weak so that client and registry do
    // not keep each other alive.
    registry->SetOwner(weak_from_this());
    return true;
}

}  // namespace zorn
