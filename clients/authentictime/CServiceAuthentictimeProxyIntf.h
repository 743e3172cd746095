#pragma once

#include <functional>
#include <vector>

#include "common/PncAuthentictimeFieldType.h"
#include "generated/authentictime/DT_times_struct.h"
#include "platform/com/binding/Event_cache_update_policy.h"

namespace pnc::pnc_service::pnc_authentictime_clt {

// The AuthenticTime client's door to the service: the search and the field
// operations, each selecting the field by PNC_AUTHENTICTIME_FIELD_TYPE.
// Every operation logs its failure and reports it as false.
class CServiceAuthentictimeProxyIntf {
public:
    using Times = std::vector<orvel::services::authentictime::datatypes::DT_times_struct>;

    virtual ~CServiceAuthentictimeProxyIntf() = default;
    // Starts searching the service; `serviceFound` runs once the proxy exists.
    virtual bool StartFindService(std::function<void()> serviceFound) = 0;
    virtual bool StopFindService() = 0;
    // The client reads the field on demand and never subscribes its
    // notifier: these two only check their arguments.
    virtual bool Subscribe(rin::com::cpp_binding::Event_cache_update_policy policy, unsigned long cacheSize,
                           pnc::pnc_utilities::PNC_AUTHENTICTIME_FIELD_TYPE field) = 0;
    virtual bool Unsubscribe(pnc::pnc_utilities::PNC_AUTHENTICTIME_FIELD_TYPE field) = 0;
    // A blocking get of the times field; true when it brought entries.
    virtual bool Get_times(Times& times) = 0;
};

}  // namespace pnc::pnc_service::pnc_authentictime_clt
