#pragma once

#include <boost/any.hpp>

#include "common/CommonInfoDataTypeDispatcher.h"

namespace pnc::pnc_common::info_dispatcher {

// A provider of vehicle information for the common info dispatcher. GetInfo is
// called with the dispatcher's lock held, so it must never call back into the
// dispatcher.
class CommonInfoDispatcherIntf {
public:
    // Puts the value of the requested kind into `out` and returns true, or
    // returns false and leaves `out` alone.
    virtual bool GetInfo(boost::any& out, pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const = 0;
    virtual ~CommonInfoDispatcherIntf() = default;
};

}  // namespace pnc::pnc_common::info_dispatcher
