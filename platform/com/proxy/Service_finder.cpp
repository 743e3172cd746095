/*
 * Turns a service name and instance into a running search job and keeps that job under a numeric
 * handle until it is stopped. Start gathers the candidates from the deployment and starts the job
 * before filing it in the map; Stop takes the job out again and ends it. The mutex guards only the
 * map and the id counter, so jobs are started and stopped without it.
 */
#include "platform/com/proxy/Service_finder.h"

#include <stdexcept>

#include "platform/com/Com_log.h"
#include "platform/com/transport/Deployment.h"

namespace rin::com::someip {

Find_service_handle Service_finder::Start(const std::string& service, const nuva::com::runtime::Instance_id& instance,
                                          Find_service_job::Handler handler) {
    std::vector<Service_deployment> candidates;
    try {
        const Deployment deployment = Deployment::Load();
        if (instance.IsAny()) {
            candidates = deployment.FindAll(service);
        } else if (const Service_deployment* found = deployment.Find(service, instance.ToString())) {
            candidates.push_back(*found);
        }
        if (candidates.empty()) {
            throw std::invalid_argument(service + " instance " + instance.ToString() + " is not deployed in " +
                                        deployment.Origin());
        }
    } catch (const std::invalid_argument& error) {
        ComLog().LogError() << "Service_finder: " << error.what();
        throw;
    }
    auto job = Find_service_job::Start(std::move(candidates), std::move(handler));
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t id = m_nextId++;
    m_jobs.emplace(id, std::move(job));
    return Find_service_handle{id};
}

void Service_finder::Stop(const Find_service_handle& handle) {
    std::shared_ptr<Find_service_job> job;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_jobs.find(handle.id);
        if (found == m_jobs.end()) {
            return;
        }
        // Moved out so that the job can be stopped after the lock is released; waiting for its
        // handler under the lock would hold up other searches.
        job = std::move(found->second);
        m_jobs.erase(found);
    }
    job->Stop();
}

}  // namespace rin::com::someip
