#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/Com_log.h"
#include "platform/com/binding/Event_cache_update_policy.h"
#include "platform/com/proxy/Event_sink.h"
#include "platform/com/proxy/Receive_handler_dispatcher.h"
#include "platform/com/proxy/Sample_cache.h"
#include "platform/com/proxy/Service_consumer.h"
#include "platform/com/serialization/Deserializer.h"

namespace ara::com::internal::proxy {

// The subscription side of a proxy event or field notifier with samples of
// type T: subscription, sample cache, receive handler. A sample that does not
// decode is logged and never reaches the cache.
template <typename T>
class Event_receiver {
public:
    using SampleType = T;
    using SamplePtr = std::shared_ptr<const T>;
    using Filter = std::function<bool(const T&)>;

    static constexpr std::size_t kMaxCacheSize = 100;

    Event_receiver(rin::com::someip::Service_consumer& consumer, std::uint16_t eventNumber)
        : m_consumer(consumer), m_eventNumber(eventNumber), m_sink(*this) {}
    // Unsubscribes; no receive handler runs once the destructor has returned (one running is waited for,
    // unless the destructor runs inside it).
    ~Event_receiver() {
        Unsubscribe();
        m_dispatcher.Shutdown();
    }
    Event_receiver(const Event_receiver&) = delete;
    Event_receiver& operator=(const Event_receiver&) = delete;

    // The first call subscribes the event at the service; a later one only gives the cache a new size and
    // policy (empty). Throws std::invalid_argument for a cache size outside 1 to 100.
    void Subscribe(rin::com::cpp_binding::Event_cache_update_policy policy, std::size_t cacheSize) {
        if (cacheSize == 0 || cacheSize > kMaxCacheSize) {
            throw std::invalid_argument("event cache size " + std::to_string(cacheSize) + " is outside 1 to 100");
        }
        m_cache.Configure(policy, cacheSize);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_subscribed) {
            m_subscribed = true;
            m_consumer.Subscribe(m_eventNumber, m_sink);
        }
    }

    void Unsubscribe() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_subscribed) {
            m_subscribed = false;
            m_consumer.Unsubscribe(m_eventNumber);
        }
    }

    // Called on a worker thread after samples came, one call at a time; also at once when samples are
    // already waiting for Update. Once this returned, the previous handler (also when removed with an
    // empty one) runs no more: a run of it in progress is waited for, unless this is called from it.
    void SetReceiveHandler(std::function<void()> handler) {
        m_dispatcher.SetHandler(std::move(handler));
        if (m_cache.HasReceived()) {
            m_dispatcher.Notify();
        }
    }

    // Takes the samples received since the previous Update into the cache (see Sample_cache).
    bool Update(const Filter& filter = Filter()) { return m_cache.Update(filter); }

    // The cached samples, oldest first.
    std::vector<SamplePtr> GetCachedSamples() const { return m_cache.Samples(); }

private:
    // The receiving end handed to the consumer. A member of its own, so that it is still whole while the
    // destructor above unsubscribes it (the connection's thread may be delivering to it until then).
    class Sink : public rin::com::someip::Event_sink {
    public:
        explicit Sink(Event_receiver& receiver) : m_receiver(receiver) {}
        void Receive(const std::vector<std::uint8_t>& bytes) override { m_receiver.Receive(bytes); }

    private:
        Event_receiver& m_receiver;
    };

    void Receive(const std::vector<std::uint8_t>& bytes) {
        auto sample = std::make_shared<T>();
        try {
            rin::com::someip::serialization::Deserializer reader(bytes);
            reader.Read(*sample);
        } catch (const std::exception& error) {
            rin::com::ComLog().LogWarn() << "Event_receiver: sample of event " << m_eventNumber << " of "
                                         << m_consumer.Handle().Deployment().service
                                         << " does not decode: " << error.what();
            return;
        }
        m_cache.Add(std::move(sample));
        m_dispatcher.Notify();
    }

    rin::com::someip::Service_consumer& m_consumer;
    std::uint16_t m_eventNumber;
    rin::com::someip::Sample_cache<T> m_cache;
    rin::com::someip::Receive_handler_dispatcher m_dispatcher;
    Sink m_sink;
    std::mutex m_mutex;
    bool m_subscribed = false;
};

}  // namespace ara::com::internal::proxy
