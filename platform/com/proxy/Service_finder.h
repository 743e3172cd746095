#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/proxy/Find_service_handle.h"
#include "platform/com/proxy/Find_service_job.h"
#include "platform/com/runtime/Instance_id.h"

namespace rin::com::someip {

// The running service searches of the process.
class Service_finder {
public:
    // Starts searching the instance (or, for "*", every deployed instance) of the service. Throws
    // std::invalid_argument, after logging, when the deployment cannot be read or has no such instance.
    Find_service_handle Start(const std::string& service, const nuva::com::runtime::Instance_id& instance,
                              Find_service_job::Handler handler);
    // Ends the search: no handler call starts afterwards, and one in progress is waited for (unless
    // this is called from it). An unknown handle is ignored.
    void Stop(const Find_service_handle& handle);

private:
    std::mutex m_mutex;
    std::map<std::uint64_t, std::shared_ptr<Find_service_job>> m_jobs;
    std::uint64_t m_nextId = 1;
};

}  // namespace rin::com::someip
