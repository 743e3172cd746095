#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/proxy/Find_service_handle.h"
#include "platform/com/proxy/Service_consumer.h"
#include "platform/com/proxy/Service_finder.h"
#include "platform/com/proxy/Service_handle.h"
#include "platform/com/runtime/Instance_id.h"
#include "platform/com/runtime/Runtime.h"

namespace ara::com::internal::proxy {

// Base of a generated proxy for the service interface description
// `Interface` (which names the service in `service_name`). The generated
// proxy builds its members (Proxy_field, Proxy_event, Proxy_method) on
// Consumer(). Destroying a proxy unsubscribes its events (waiting for a
// receive handler that runs) and completes its calls in flight with an error.
template <typename Interface>
class Proxy {
public:
    using Handle_type = rin::com::someip::Service_handle;
    using Find_service_handler = std::function<void(std::vector<Handle_type>)>;

    // Searches the instance, or with "*" every deployed instance, of the service. The handler is called on
    // a thread of the search with the instances reachable now, whenever they change. Throws
    // std::invalid_argument when the deployment cannot be read or has no such instance.
    static rin::com::someip::Find_service_handle StartFindService(Find_service_handler handler,
                                                                  nuva::com::runtime::Instance_id instance) {
        return rin::com::someip::Runtime::Instance().Finder().Start(Interface::service_name, instance,
                                                                    std::move(handler));
    }

    // No handler call starts afterwards; one in progress is waited for, unless called from it.
    static void StopFindService(rin::com::someip::Find_service_handle handle) {
        rin::com::someip::Runtime::Instance().Finder().Stop(handle);
    }

    virtual ~Proxy() { m_consumer->Shutdown(); }
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

protected:
    // Throws std::invalid_argument for a handle of another service.
    explicit Proxy(const Handle_type& handle) : m_consumer(rin::com::someip::Service_consumer::Create(handle)) {
        if (handle.Deployment().service != Interface::service_name) {
            throw std::invalid_argument("a handle of " + handle.Deployment().service + " cannot make a proxy of " +
                                        std::string(Interface::service_name));
        }
    }

    rin::com::someip::Service_consumer& Consumer() { return *m_consumer; }

private:
    std::shared_ptr<rin::com::someip::Service_consumer> m_consumer;
};

}  // namespace ara::com::internal::proxy
