/*
 * Limits how many elements of failed creations a resource keeps: the constructor reads the limit
 * once, and each Trim collects the failed elements and removes the surplus.
 */
#include "zorn_manager/FailedElements.h"

#include <utility>
#include <vector>

#include "platform/log/Logging.h"
#include "platform/settings/Settings.h"

namespace pnc::pnc_zorn::resource_handlers {

FailedElements::FailedElements(std::string stateField, std::function<bool(const std::string& state)> failed,
                               ara::log::Logger& logger, std::string linePrefix)
    : m_stateField(std::move(stateField)),
      m_failed(std::move(failed)),
      m_logger(logger),
      m_linePrefix(std::move(linePrefix)) {
    std::string error;
    m_kept = pnc::platform::Settings::FailedElementsKept(error);
    if (!error.empty()) {
        m_logger.LogError() << m_linePrefix << error;
    }
}

void FailedElements::Trim(zorn::ServerResource& resource) const {
    std::vector<std::shared_ptr<zorn::ServerElement>> failed;
    for (const auto& element : resource.GetElements()) {
        if (element->HasField(m_stateField) && m_failed(element->GetFieldText(m_stateField))) {
            failed.push_back(element);
        }
    }
    // Relies on GetElements giving the oldest first. With 5 failed and 3 kept, indexes 0 and 1 go.
    // The limit is added to the index because failed.size() - m_kept would wrap around when fewer
    // have failed than may stay.
    for (std::size_t oldest = 0; oldest + m_kept < failed.size(); ++oldest) {
        m_logger.LogInfo() << m_linePrefix << "Removed the element of an earlier failed creation: "
                           << failed[oldest]->GetUri().ToString();
        resource.Remove(failed[oldest]->GetUuid());
    }
}

}  // namespace pnc::pnc_zorn::resource_handlers
