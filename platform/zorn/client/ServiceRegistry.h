#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log/LogThrottle.h"
#include "platform/zorn/client/Query.h"
#include "platform/zorn/client/Service.h"
#include "platform/zorn/client/XObject.h"
#include "platform/zorn/common/rest/ogm/Array.h"

namespace zorn {

class Client;

// The services one zorn server offers, read from its service list ("/").
// Services are made through the MakeService of the zorn::Client the registry
// belongs to (a plain Service without one).
//
// While subscribed, services that appear on the server enter the registry
// (post-add callbacks: service, then registry) and services that leave it,
// or all of them when the server is lost, are removed and marked deleted
// (post-remove callbacks); once the server is back its services enter again
// as new objects. It follows at most the maxFollowedServices of its client's
// configuration; services listed beyond them are left out.
class ServiceRegistry : public XObject {
public:
    explicit ServiceRegistry(std::shared_ptr<ara::rest::Client> client);
    // With the default timeouts of ara::rest::ClientConfiguration.
    explicit ServiceRegistry(const ara::rest::Uri& endpoint);

    // The services the query admits: those the server lists now (each one the
    // registry holds, else a new object not yet added), or with `cachedOnly`
    // those the registry holds. Empty when the server cannot be read.
    std::vector<std::shared_ptr<Service>> GetServices(const Query& query, bool cachedOnly);
    // False (nothing changes) for a service that is there already or has its
    // URI.
    bool Add(std::shared_ptr<Service> service);
    // Follows the server's service list for the services the query admits.
    // The flag and the text have no meaning for this binding.
    std::shared_ptr<Subscription> Subscribe(const Query& query, bool unused, ara::rest::EventPolicy policy,
                                            std::uint64_t intervalUs, const std::string& unusedText);

protected:
    void OnStreamEvent(const std::string& type, const ara::rest::ogm::Object& data) override;
    void OnStreamState(ara::rest::SubscriptionState state) override;

private:
    friend class Client;

    void SetOwner(std::weak_ptr<Client> owner);
    std::shared_ptr<Service> MakeService(const ara::rest::ogm::Object& summary);
    // Brings the listed services in; with `complete`, services not listed
    // leave.
    void Synchronise(const ara::rest::ogm::Array& services, bool complete);
    void ForgetService(const std::shared_ptr<BaseXObject>& service);

    mutable std::mutex m_mutex;
    std::weak_ptr<Client> m_owner;
    Query m_query;
    std::mutex m_syncMutex;
    // A server lists or adds services again and again: the lines of what is
    // left out are throttled.
    ara::log::LogThrottle m_ignoredLines;
    ara::log::LogThrottle m_beyondCapLines;
};

}  // namespace zorn
