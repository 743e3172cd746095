#pragma once

#include <memory>
#include <utility>

#include "platform/com/binding/Method_call_processing_mode.h"
#include "platform/com/runtime/Instance_id.h"
#include "platform/com/skeleton/Service_provider.h"

namespace ara::com::internal::skeleton {

// Base of a generated skeleton for the service interface description
// `Interface` (which names the service in `service_name`). The generated
// skeleton builds its members (Skeleton_field, Skeleton_event,
// Skeleton_method) on Provider(); a class that derives from it and handles
// calls should stop offering in its own destructor, before its handlers go.
template <typename Interface>
class Skeleton {
public:
    virtual ~Skeleton() = default;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // Runs the offer checks and starts offering; throws std::runtime_error when they fail or the
    // endpoint cannot be listened at.
    void OfferService() { m_provider->Offer(); }
    // Stops accepting, waits for the calls in flight and disconnects the clients.
    void StopOfferService() { m_provider->StopOffer(); }

protected:
    // Throws std::invalid_argument (after logging) when the instance is not deployed.
    Skeleton(nuva::com::runtime::Instance_id instance, rin::com::cpp_binding::Method_call_processing_mode mode)
        : m_provider(std::make_unique<rin::com::someip::Service_provider>(Interface::service_name, instance, mode)) {}

    rin::com::someip::Service_provider& Provider() { return *m_provider; }

private:
    std::unique_ptr<rin::com::someip::Service_provider> m_provider;
};

}  // namespace ara::com::internal::skeleton
