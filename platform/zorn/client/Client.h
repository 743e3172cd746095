#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/zorn/client/Service.h"
#include "platform/zorn/client/ServiceRegistry.h"
#include "platform/zorn/client/budget/ReadBudget.h"
#include "platform/zorn/client/rest/Client.h"
#include "platform/zorn/common/ChildList.h"

namespace zorn {

// A zorn client application: the service registries of its JSON
// configuration (see ara::rest::ClientConfiguration) and the services found
// in them. Create clients as shared objects: the registries reach MakeService
// through the client's shared pointer. Its REST clients share one budget of
// what their event streams read, however many registries, services and
// objects the application follows.
class Client : public std::enable_shared_from_this<Client> {
public:
    Client(std::string name, std::string configurationPath);
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Number of registries.
    virtual std::size_t GetSize() const;
    // Searches the registries and everything below them; empty when nothing
    // matches (or the text is no Uuid or URI).
    virtual std::shared_ptr<BaseXObject> FindByUuidRecursive(const ara::rest::Uuid& uuid) const;
    virtual std::shared_ptr<BaseXObject> FindByUuidRecursive(const std::string& uuid) const;
    virtual std::shared_ptr<BaseXObject> FindByUriRecursive(const ara::rest::Uri& uri) const;
    virtual std::shared_ptr<BaseXObject> FindByUriRecursive(const std::string& uri) const;
    virtual std::shared_ptr<BaseXObject> FindByNameRecursive(const std::string& name) const;
    // The factory of every service the registries learn of; the default
    // makes a plain Service.
    virtual std::shared_ptr<Service> MakeService(const std::shared_ptr<ara::rest::Client>& client,
                                                 const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                 std::string name);
    // Reads the configuration and adds a registry for each endpoint it names.
    // Throws std::runtime_error when the configuration is missing or bad.
    virtual void Initialize();

    const std::string& GetName() const { return m_name; }
    std::vector<std::shared_ptr<ServiceRegistry>> GetServiceRegistries() const;
    // The registry belongs to the client from now on; false when it is there
    // already.
    bool Add(std::shared_ptr<ServiceRegistry> registry);

protected:
    // For every REST client the application makes.
    const std::shared_ptr<detail::ReadBudget>& GetReadBudget() const { return m_readBudget; }

private:
    template <class Find>
    std::shared_ptr<BaseXObject> FindInRegistries(const Find& find) const;

    const std::string m_name;
    const std::string m_configurationPath;
    const std::shared_ptr<detail::ReadBudget> m_readBudget = std::make_shared<detail::ReadBudget>();
    ChildList m_registries;
};

}  // namespace zorn
