#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/PncImmobilizerFieldType.h"
#include "generated/immobilizer/DT_notifications_struct.h"
#include "platform/com/binding/Event_cache_update_policy.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {

// What a field's Update found in the notifications received since the previous one.
enum class EUpdateResult : std::uint8_t {
    E_UR_Failed = 0,
    // Nothing came since the previous Update: the sample cache is now empty,
    // which says nothing about the field's value.
    E_UR_NoNewSample = 1,
    E_UR_NewSamples = 2,
};

// The Immobilizer client's door to the service: the search and the per-field
// operations, each selecting the field by PNC_IMMOBILIZER_FIELD_TYPE. Every
// operation logs its failure and reports it as false (E_UR_Failed).
class CServiceImmobilizerProxyIntf {
public:
    using Notifications = std::vector<orvel::services::immobilizer::datatypes::DT_notifications_struct>;

    virtual ~CServiceImmobilizerProxyIntf() = default;
    // Starts searching the service; `serviceFound` runs once the proxy exists.
    virtual bool StartFindService(std::function<void()> serviceFound) = 0;
    virtual bool StopFindService() = 0;
    // Subscribes the field's notifier (the first call) or gives its sample
    // cache a new policy and size (1 to 100).
    virtual bool Subscribe(rin::com::cpp_binding::Event_cache_update_policy policy, unsigned long cacheSize,
                           pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field) = 0;
    // Ends the subscription and removes the receive handler, so that no
    // handler runs on a field object that is about to go.
    virtual bool Unsubscribe(pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field) = 0;
    virtual bool SetReceiveHandler(std::function<void()> handler,
                                   pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field) = 0;
    // Takes the samples received since the previous Update into the cache.
    virtual EUpdateResult Update(pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field) = 0;
    // Reads every cached info sample: the last VIN and locked flag present
    // win. True when a VIN was found.
    virtual bool GetCachedSamplesData_info(std::string& vehicleIdentificationNumber, bool& isLocked) = 0;
    // Copies the first cached notifications sample; true when it is not empty.
    virtual bool GetCachedSamplesData_notifications(Notifications& notifications) = 0;
};

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
