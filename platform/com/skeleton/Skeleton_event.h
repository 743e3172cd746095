#pragma once

#include "platform/com/Com_log.h"
#include "platform/com/serialization/Serializer.h"
#include "platform/com/skeleton/Service_provider.h"

namespace ara::com::internal::skeleton {

// An event of a skeleton, for the event description `Event` (event_id, SampleType).
template <typename Event>
class Skeleton_event {
public:
    using SampleType = typename Event::SampleType;

    explicit Skeleton_event(rin::com::someip::Service_provider& provider) : m_provider(provider) {
        provider.AddEvent(Event::event_id, false);
    }
    // The skeleton is going away: nothing may reach its handlers any more.
    ~Skeleton_event() { m_provider.StopOffer(); }
    Skeleton_event(const Skeleton_event&) = delete;
    Skeleton_event& operator=(const Skeleton_event&) = delete;

    // Sends the sample to the current subscribers; returns at once. Safe from any thread.
    void Send(const SampleType& sample) {
        rin::com::someip::serialization::Serializer writer;
        try {
            writer.Write(sample);
        } catch (const std::exception& error) {
            rin::com::ComLog().LogError() << "Skeleton_event: sample of event " << Event::event_id
                                          << " cannot be serialised: " << error.what();
            return;
        }
        m_provider.SendEvent(Event::event_id, writer.TakeBytes());
    }

private:
    rin::com::someip::Service_provider& m_provider;
};

}  // namespace ara::com::internal::skeleton
