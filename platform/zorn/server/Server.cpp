/*
 * Keeps the list of services and runs the HTTP side that serves them. Start builds a binding and a
 * router from the configuration file, and the binding hands each request to the router. Stop moves
 * both out again and shuts them down, after which Start can build new ones. m_runMutex guards the
 * binding, the router, the absolute URI and the client secret flag. Changes go to the event hub,
 * which lives as long as the server and is opened and closed with each run.
 */
#include "platform/zorn/server/Server.h"

#include "platform/zorn/common/detail/ConfigurationFile.h"
#include "platform/zorn/common/detail/LibraryLogger.h"
#include "platform/zorn/server/events/EventHub.h"
#include "platform/zorn/server/http/HttpBinding.h"
#include "platform/zorn/server/http/ServerConfiguration.h"
#include "platform/zorn/server/routing/RequestRouter.h"

namespace zorn {

Server::Server(std::string name, std::string configurationPath)
    : m_name(std::move(name)),
      m_configurationPath(std::move(configurationPath)),
      m_events(std::make_shared<detail::EventHub>()) {}

Server::~Server() { Stop(); }

void Server::RequireClientSecret() {
    std::lock_guard<std::mutex> lock(m_runMutex);
    m_requiresClientSecret = true;
}

bool Server::Add(std::shared_ptr<ServerService> service) {
    if (!m_services.Add(service)) {
        return false;
    }
    // The observer is set only once the list has taken the service, so a refused one keeps the
    // observer it had.
    service->SetChangeObserver(m_events);
    m_events->OnChange(service, ChangeObserver::Change::kAdded);
    return true;
}

std::vector<std::shared_ptr<ServerService>> Server::GetServices() const {
    return m_services.GetAllOf<ServerService>();
}

std::shared_ptr<BaseXObject> Server::FindByUriRecursive(const std::string& uri) const {
    std::string path;
    try {
        path = ara::rest::Uri::Builder(uri).ToUri().GetPath();
    } catch (const std::invalid_argument&) {
        return nullptr;
    }
    for (const auto& service : GetServices()) {
        // Only paths are compared here; the recursion gets the URI as the caller gave it.
        if (service->GetUri().GetPath() == path) {
            return service;
        }
        if (auto found = service->FindByUriRecursive(uri)) {
            return found;
        }
    }
    return nullptr;
}

std::int64_t Server::GetConfigurationInteger(const std::string& key, std::int64_t fallback, std::int64_t min,
                                             std::int64_t max) const {
    return detail::ConfigurationFile(m_configurationPath).GetInteger(key, fallback, min, max);
}

void Server::Start(bool blocking) {
    std::unique_lock<std::mutex> lock(m_runMutex);
    // This also returns at once with `blocking` set: a second caller does not wait for Stop.
    if (m_binding) {
        return;
    }
    const auto configuration = detail::ServerConfiguration::Load(m_configurationPath);
    // The binding and the router stay local until Listen has returned, so an exception on the way
    // leaves m_binding null and Start can be called again.
    auto binding = std::make_unique<detail::HttpBinding>(
        m_name, configuration,
        m_requiresClientSecret ? std::optional<detail::ClientSecret>(detail::ClientSecret::Load(m_name))
                               : std::nullopt);
    binding->Bind();
    const std::string baseUri = binding->GetBaseUri();
    auto router = std::make_unique<detail::RequestRouter>(*this, m_events, configuration, baseUri);
    // The hub opens before Listen, so the first request already finds it open.
    m_events->Open(configuration.maxSubscriptions);
    // The handlers hold a plain pointer to the router. Moving the unique_ptr into m_router below
    // does not move the router itself, so the pointer stays valid.
    binding->Listen(
        [route = router.get()](const detail::HttpRequest& head, std::uint64_t length, detail::HttpAnswer& answer) {
            return route->RefusesBody(head, length, answer);
        },
        [route = router.get()](detail::HttpRequest&& request, detail::HttpAnswer& answer) {
            route->Handle(std::move(request), answer);
        });
    m_router = std::move(router);
    m_binding = std::move(binding);
    m_absoluteUri = ara::rest::Uri::Builder(baseUri).ToUri();
    detail::LibraryLogger().LogInfo() << "Zorn server " << m_name << " serves on " << baseUri;
    if (blocking) {
        // The wait releases m_runMutex, without which Stop could never take the binding.
        m_stopped.wait(lock, [this] { return !m_binding; });
    }
}

void Server::Stop(bool /*unused*/) {
    std::unique_ptr<detail::HttpBinding> binding;
    std::unique_ptr<detail::RequestRouter> router;
    {
        // The lock covers only the handover: a request in progress may call GetAbsoluteUri, which
        // needs this mutex, while Stop waits for that request. Of two concurrent calls one gets
        // the binding; the other returns without waiting.
        std::lock_guard<std::mutex> lock(m_runMutex);
        binding = std::move(m_binding);
        router = std::move(m_router);
        m_absoluteUri = ara::rest::Uri();
    }
    if (!binding) {
        return;
    }
    m_events->CloseAll();
    // This must finish before the function ends, since the local router is destroyed before the
    // binding whose handlers point to it.
    binding->Stop();
    detail::LibraryLogger().LogInfo() << "Zorn server " << m_name << " stopped";
    m_stopped.notify_all();
}

bool Server::Notify(const std::shared_ptr<BaseXObject>& object, std::uint32_t callbackType) {
    if (!object || callbackType != 0) {
        detail::LibraryLogger().LogWarn()
            << m_name << ": Notify with callback type " << callbackType << " is not supported";
        return false;
    }
    m_events->OnChange(object, ChangeObserver::Change::kUpdated);
    return true;
}

ara::rest::Uri Server::GetAbsoluteUri() const {
    std::lock_guard<std::mutex> lock(m_runMutex);
    return m_absoluteUri;
}

}  // namespace zorn
