/*
 * Stands between one event stream and the object it keeps up to date. The object is held weakly,
 * so events that come after its end are dropped, and the stream gets only a weak pointer back. The
 * mutex guards the stream pointer; Open, Retry and Cancel call the stream after letting go of it.
 */
#include "platform/zorn/client/Subscription.h"

#include "platform/zorn/client/XObject.h"
#include "platform/zorn/client/events/EventStream.h"

namespace zorn {

using ara::rest::SubscriptionState;

Subscription::Subscription(std::weak_ptr<XObject> object, ara::rest::EventPolicy policy, std::uint64_t intervalUs)
    : m_object(std::move(object)), m_policy(policy), m_intervalUs(intervalUs) {}

Subscription::~Subscription() { Cancel(); }

SubscriptionState Subscription::Open(std::shared_ptr<ara::rest::Client> client, const std::string& path) {
    // A shared_ptr must own the subscription already, else weak_from_this is empty. The stream is
    // stored before Start, so that a Cancel during the first attempt reaches it.
    auto stream = std::make_shared<detail::EventStream>(std::move(client), path, weak_from_this());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stream = stream;
    }
    return stream->Start();
}

SubscriptionState Subscription::Retry() {
    std::shared_ptr<detail::EventStream> stream;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stream = m_stream;
    }
    return stream ? stream->Retry() : SubscriptionState::kCanceled;
}

SubscriptionState Subscription::GetSubscriptionState() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stream ? m_stream->GetState() : SubscriptionState::kCanceled;
}

void Subscription::Cancel() {
    std::shared_ptr<detail::EventStream> stream;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stream = m_stream;
    }
    if (stream) {
        stream->Stop();
    }
}

void Subscription::OnStreamEvent(const std::string& type, const ara::rest::ogm::Object& data) {
    if (const auto object = m_object.lock()) {
        object->OnStreamEvent(type, data);
    }
}

void Subscription::OnStreamEventsRead() {
    if (const auto object = m_object.lock()) {
        object->OnStreamEventsRead();
    }
}

void Subscription::OnStreamState(SubscriptionState state) {
    const auto object = m_object.lock();
    if (!object) {
        return;
    }
    object->OnStreamState(state);
    // The callback is a copy, so it runs without the object's lock and may replace itself.
    if (const auto callback = object->GetSubscriptionStateCallback()) {
        callback(shared_from_this(), state);
    }
}

}  // namespace zorn
