#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/zorn/client/events/EventStreamListener.h"
#include "platform/zorn/client/rest/Client.h"
#include "platform/zorn/client/rest/EventPolicy.h"
#include "platform/zorn/client/rest/SubscriptionState.h"

namespace zorn {

class XObject;

namespace detail {
class EventStream;
}

// A client's subscription of one object (made by XObject::Subscribe). It
// forwards the events of its stream to the object and tells the object's
// subscription-state callback of every state change.
class Subscription : public detail::EventStreamListener, public std::enable_shared_from_this<Subscription> {
public:
    Subscription(std::weak_ptr<XObject> object, ara::rest::EventPolicy policy, std::uint64_t intervalUs);
    // Ends the stream.
    ~Subscription() override;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    ara::rest::SubscriptionState GetSubscriptionState() const;
    ara::rest::EventPolicy GetEventPolicy() const { return m_policy; }
    std::uint64_t GetInterval() const { return m_intervalUs; }
    // Ends the stream; the state becomes kCanceled.
    void Cancel();

private:
    friend class XObject;

    // Opens the stream on the path; the state after the first attempt.
    ara::rest::SubscriptionState Open(std::shared_ptr<ara::rest::Client> client, const std::string& path);
    ara::rest::SubscriptionState Retry();

    void OnStreamEvent(const std::string& type, const ara::rest::ogm::Object& data) override;
    void OnStreamEventsRead() override;
    void OnStreamState(ara::rest::SubscriptionState state) override;

    const std::weak_ptr<XObject> m_object;
    const ara::rest::EventPolicy m_policy;
    const std::uint64_t m_intervalUs;
    mutable std::mutex m_mutex;
    std::shared_ptr<detail::EventStream> m_stream;
};

}  // namespace zorn
