#pragma once

#include <string>

#include "generated/immobilizer/Immobilizer.h"
#include "platform/com/binding/Method_call_processing_mode.h"
#include "platform/com/runtime/Instance_id.h"
#include "platform/com/skeleton/Skeleton.h"
#include "platform/com/skeleton/Skeleton_field.h"

namespace pnc::clients_test {

// The Immobilizer service offered inside the test process, for tests that
// steer which instances exist and when.
class ImmobilizerSkeleton : public ara::com::internal::skeleton::Skeleton<orvel::services::immobilizer::Immobilizer> {
public:
    // Offers the instance at once, with info carrying this VIN.
    ImmobilizerSkeleton(const std::string& instance, const std::string& vehicleIdentificationNumber)
        : Skeleton(nuva::com::runtime::Instance_id(instance),
                   rin::com::cpp_binding::Method_call_processing_mode::parallel),
          info(Provider()),
          notifications(Provider()) {
        orvel::services::immobilizer::datatypes::DT_info_struct element;
        element.vehicleIdentificationNumber = vehicleIdentificationNumber;
        info.Update({element});
        notifications.Update({});
        OfferService();
    }
    ~ImmobilizerSkeleton() override { StopOfferService(); }

    ara::com::internal::skeleton::Skeleton_field<orvel::services::immobilizer::Immobilizer::info> info;
    ara::com::internal::skeleton::Skeleton_field<orvel::services::immobilizer::Immobilizer::notifications> notifications;
};

}  // namespace pnc::clients_test
