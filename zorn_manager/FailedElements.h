#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/log/Logger.h"
#include "platform/zorn/server/ServerResource.h"

namespace pnc::pnc_zorn::resource_handlers {

// What failed creations leave on a resource: each keeps its element, so that
// the client sees the failure, but only the newest of them stay
// (PNC_FAILED_ELEMENTS_KEPT); the elements that stand for a credential are
// neither counted nor removed. Without the bound every refused upload would
// add an element for good.
class FailedElements {
public:
    // An element failed when the text of its `stateField` makes `failed` true.
    // `linePrefix` begins the log lines, which go to `logger`; a bad setting
    // is logged here at error level.
    FailedElements(std::string stateField, std::function<bool(const std::string& state)> failed,
                   ara::log::Logger& logger, std::string linePrefix);

    // Removes the oldest failed elements of the resource beyond the bound.
    void Trim(zorn::ServerResource& resource) const;

private:
    const std::string m_stateField;
    const std::function<bool(const std::string&)> m_failed;
    ara::log::Logger& m_logger;
    const std::string m_linePrefix;
    std::size_t m_kept;
};

}  // namespace pnc::pnc_zorn::resource_handlers
