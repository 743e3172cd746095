#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "clients/CFieldBase_k.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_trel_adapter {

// A field object's hold on the adapter's proxy: written once by the search's
// thread, read by the threads that push.
class CProxyObserver_k {
public:
    // `foundText` and `emptyText` are the lines that a hand-over logs.
    CProxyObserver_k(std::string foundText, std::string emptyText, const ara::log::Logger& logger)
        : m_found_text(std::move(foundText)), m_empty_text(std::move(emptyText)), m_logger(logger) {}

    // Replaces the proxy held; true when it is not empty.
    bool Set(std::shared_ptr<PlugAndChargeTrelAdapterProxy> proxy) {
        const bool found = proxy != nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_proxy = std::move(proxy);
        }
        m_logger.LogInfo() << (found ? m_found_text : m_empty_text);
        return found;
    }

    // Empty until the adapter has been found.
    std::shared_ptr<PlugAndChargeTrelAdapterProxy> Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_proxy;
    }

private:
    const std::string m_found_text;
    const std::string m_empty_text;
    const ara::log::Logger& m_logger;
    mutable std::mutex m_mutex;
    std::shared_ptr<PlugAndChargeTrelAdapterProxy> m_proxy;
};

}  // namespace pnc::pnc_service::pnc_trel_adapter
