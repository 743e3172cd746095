#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/proxy/Find_service_handle.h"
#include "platform/com/runtime/Instance_id.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::service_client_frame {

// The search for any instance of a consumed SOME/IP service and the proxy of
// the first instance found. The proxy is made once, on the search's thread,
// kept for the life of this object (also when the instance goes away) and read
// from any thread.
template <typename ServiceProxy>
class CServiceSearch {
public:
    using Handle_type = typename ServiceProxy::Handle_type;

    // `owner` begins the log lines; `startPrefix` begins those about the start of the search.
    CServiceSearch(std::string owner, std::string startPrefix, const ara::log::Logger& logger)
        : m_owner(std::move(owner)), m_start_prefix(std::move(startPrefix)), m_logger(logger) {}

    // The search's handler refers to this object: no handler call runs once it is gone.
    ~CServiceSearch() {
        try {
            if (m_ServiceHandlePtr) {
                ServiceProxy::StopFindService(*m_ServiceHandlePtr);
            }
        } catch (...) {
            m_logger.LogError() << m_owner << " - the search could not be stopped";
        }
    }
    CServiceSearch(const CServiceSearch&) = delete;
    CServiceSearch& operator=(const CServiceSearch&) = delete;

    // Starts the search; `found` runs on the search's thread right after the
    // proxy has been made. True when the search runs; failures are logged.
    bool Start(std::function<void()> found) {
        m_logger.LogInfo() << m_owner << " - StartFindService";
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_found = std::move(found);
        }
        try {
            // A search started earlier ends here, so only one handler ever runs.
            if (m_ServiceHandlePtr) {
                ServiceProxy::StopFindService(*m_ServiceHandlePtr);
                m_ServiceHandlePtr.reset();
            }
            m_ServiceHandlePtr = std::make_unique<rin::com::someip::Find_service_handle>(ServiceProxy::StartFindService(
                [this](std::vector<Handle_type> handles) { HandleServiceCallback(std::move(handles)); },
                nuva::com::runtime::Instance_id(nuva::com::runtime::Instance_id::kAny)));
        } catch (...) {
            m_logger.LogInfo() << m_start_prefix << " - StartFindService - FAILLED - catch error block";
            LogStartOutcome();
            return false;
        }
        return LogStartOutcome();
    }

    // Ends the search, waiting for a handler call in progress; the handle stays.
    // False, logged, when no search was started or stopping it failed.
    bool Stop() {
        if (!m_ServiceHandlePtr) {
            m_logger.LogInfo() << m_owner << "::StopFindService - FAILED - no search was started";
            return false;
        }
        try {
            ServiceProxy::StopFindService(*m_ServiceHandlePtr);
            return true;
        } catch (...) {
            m_logger.LogInfo() << m_owner << "::StopFindService - FAILED - exceptions";
            return false;
        }
    }

    bool IsStarted() const { return m_ServiceHandlePtr != nullptr; }

    // Empty until an instance has been found.
    std::shared_ptr<ServiceProxy> Proxy() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ara_proxy;
    }

    // A per-field operation of a proxy wrapper: runs `dispatch` with the proxy;
    // `dispatch` returns false for a field it does not know. Without a proxy,
    // for an unknown field and when `dispatch` throws, logs the operation's
    // failure text and returns false.
    template <typename Dispatch>
    bool RunOnProxy(const std::string& operation, Dispatch&& dispatch) const {
        const auto proxy = Proxy();
        if (!proxy) {
            m_logger.LogInfo() << m_owner << "::" << operation << " error - m_ara_proxy - is still NULL!";
            return false;
        }
        try {
            if (dispatch(*proxy)) {
                return true;
            }
            m_logger.LogInfo() << m_owner << "::" << operation << " error- wrong field_type!";
        } catch (...) {
            m_logger.LogInfo() << m_owner << "::" << operation << " - FAILED - exceptions";
        }
        return false;
    }

private:
    bool LogStartOutcome() const {
        if (m_ServiceHandlePtr) {
            m_logger.LogInfo() << m_start_prefix << " - StartFindService - STARTED SUCCESSFULLY";
            return true;
        }
        m_logger.LogInfo() << m_start_prefix << " - Error: FindServiceHandle Ptr is NULL";
        return false;
    }

    // On the search's thread. The first instance found stays in use: once a
    // proxy exists, later calls only log.
    void HandleServiceCallback(std::vector<Handle_type> handles) {
        m_logger.LogInfo() << m_owner << "::HandleServiceCallback in : handles.size() = " << handles.size();
        if (handles.empty() || Proxy()) {
            return;
        }
        std::function<void()> found;
        try {
            auto proxy = std::make_shared<ServiceProxy>(handles.front());
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ara_proxy = std::move(proxy);
            found = m_found;
        } catch (const std::exception& error) {
            m_logger.LogInfo() << m_owner << "::HandleServiceCallback - FAILED - no proxy: " << error.what();
            return;
        } catch (...) {
            m_logger.LogInfo() << m_owner << "::HandleServiceCallback - FAILED - no proxy";
            return;
        }
        try {
            found();
        } catch (const std::bad_function_call& error) {
            m_logger.LogInfo() << m_owner << "::HandleServiceCallback bad_function_call: " << error.what();
        } catch (...) {
            m_logger.LogInfo() << m_owner << "::HandleServiceCallback - FAILED - exceptions";
        }
    }

    const std::string m_owner;
    const std::string m_start_prefix;
    const ara::log::Logger& m_logger;
    // Written and read only by the thread that starts and stops the component.
    std::unique_ptr<rin::com::someip::Find_service_handle> m_ServiceHandlePtr;
    // Guards the proxy and the found callback, which the search's thread uses.
    mutable std::mutex m_mutex;
    std::shared_ptr<ServiceProxy> m_ara_proxy;
    std::function<void()> m_found;
};

}  // namespace pnc::pnc_service::service_client_frame
