#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "clients/PrivacyGroups.h"
#include "clients/PrivacyModes.h"
#include "clients/Privacysetup.h"
#include "clients/StoredUserPrivacyGroups.h"
#include "platform/log/Logger.h"
#include "platform/zorn/client/Client.h"
#include "platform/zorn/client/ServiceRegistry.h"
#include "platform/zorn/client/rest/Client.h"

// The zorn client of the consumed "privacysetup" service: finds the service in
// the service registries of its configuration, creates its three resources,
// and adopts the service again with fresh resources when it comes back after
// leaving its registry. Create it as a shared object (the library reaches
// MakeService and the registry callbacks through its shared pointer).
//
// The held pointers are replaced by the registry callbacks on the library's
// threads and read by the getters on other threads: one small lock guards
// them, never held while a callback of the library's objects runs.
class PrivacysetupClient : public zorn::Client {
public:
    using Privacysetup = zorn::client::privacysetup::Privacysetup;
    using PrivacyGroups = zorn::client::privacysetup::PrivacyGroups;
    using PrivacyModes = zorn::client::privacysetup::PrivacyModes;
    using StoredUserPrivacyGroups = zorn::client::privacysetup::StoredUserPrivacyGroups;

    // Where the static set-up finds its registry: the root path on port 9095 of
    // the IPv6 loopback interface, unencrypted.
    static constexpr const char* kStaticRegistryEndpoint = "http://[::1]:9095/";

    // The configuration is read by Initialize.
    PrivacysetupClient(std::string name, std::string configurationPath);
    ~PrivacysetupClient() override;

    // With `useRegistries`: looks for the service in each registry of the
    // configuration (Initialize first), adopts the first one found, and follows
    // the registry where it was found (else the last one) so that a service
    // that appears or comes back later is adopted too. Throws
    // std::domain_error "Invalid amount of services found" when a registry
    // lists the service more than once, std::runtime_error when the
    // configuration names no registry. Without: the service is set up at its
    // fixed path behind the REST client of the configuration, with the static
    // registry; throws std::runtime_error when the configuration is missing.
    void InitServices(const std::string& name, const std::string& configurationPath, bool useRegistries);
    // Adopts the service unless a live one is held, then gives the held one a
    // new set of the three resources.
    void SetprivacysetupResources(const std::shared_ptr<Privacysetup>& service);

    // "privacysetup" makes a Privacysetup, any other name a plain service.
    std::shared_ptr<zorn::Service> MakeService(const std::shared_ptr<ara::rest::Client>& client,
                                               const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                               std::string name) override;

    // Stops following the registries and waits for their streams' threads,
    // so that no callback runs past it. Call it before the last handle goes:
    // a stream's thread holds the client while a callback runs, and the
    // client it ends up destroying could not wait for that thread.
    void StopFollowing();

    // Copies of the held pointers; empty before the service was found.
    std::shared_ptr<Privacysetup> GetPrivacysetup() const;
    std::shared_ptr<PrivacyGroups> GetPrivacysetupPrivacyGroups() const;
    std::shared_ptr<PrivacyModes> GetPrivacysetupPrivacyModes() const;
    std::shared_ptr<StoredUserPrivacyGroups> GetPrivacysetupStoredUserPrivacyGroups() const;

private:
    void InitServicesFromRegistries();
    void InitStaticServices(const std::string& name, const std::string& configurationPath);
    // The registry callbacks: a service enters or leaves the registry.
    void OnServiceAdded(const std::shared_ptr<zorn::BaseXObject>& object);
    void OnServiceRemoved(const std::shared_ptr<zorn::BaseXObject>& object);
    // True when no service is held or the held one has left its registry.
    bool NeedsService() const;

    ara::log::Logger& m_logger;
    mutable std::mutex m_mutex;
    std::shared_ptr<ara::rest::Client> m_rest_client;
    std::shared_ptr<zorn::ServiceRegistry> m_service_registry;
    std::shared_ptr<Privacysetup> m_privacysetup;
    std::shared_ptr<PrivacyGroups> m_privacy_groups;
    std::shared_ptr<PrivacyModes> m_privacy_modes;
    std::shared_ptr<StoredUserPrivacyGroups> m_stored_user_privacy_groups;
};
