#pragma once

#include <boost/any.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>

#include "app/CommonInfoDispatcherIntf.h"

namespace pnc::pnc_common {

// Authentic time for tests: a provider registered with a freshly reset common
// info dispatcher that always answers the same UTC time, or never answers.
class FixedAuthenticTime : public info_dispatcher::CommonInfoDispatcherIntf {
public:
    using Time = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

    // Keep the result alive while the time is needed: the dispatcher holds
    // providers weakly.
    static std::shared_ptr<FixedAuthenticTime> Install(std::optional<Time> time);

    explicit FixedAuthenticTime(std::optional<Time> time) : m_time(time) {}
    bool GetInfo(boost::any& out, pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const override;

private:
    std::optional<Time> m_time;
};

}  // namespace pnc::pnc_common
