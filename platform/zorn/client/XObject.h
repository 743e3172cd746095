#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/zorn/client/rest/Client.h"
#include "platform/zorn/client/rest/EventPolicy.h"
#include "platform/zorn/client/rest/SubscriptionState.h"
#include "platform/zorn/common/BaseXObject.h"

namespace zorn {

class Subscription;

// The client's copy of an object that a server serves (a service, resource,
// element or service registry), reached through a REST client.
//
// Subscribe keeps a server-sent event stream of the object open and brings
// the copy up to date from it; the object's callbacks (post-update, post-add,
// post-remove, subscription state) run on the stream's thread. A lost stream
// is reported as kInvalid and restored by the library, then kSubscribed.
class XObject : public BaseXObject {
public:
    using SubscriptionStateCallback = std::function<void(std::shared_ptr<Subscription>, ara::rest::SubscriptionState)>;

    // An empty client: the object uses its parent's.
    XObject(std::shared_ptr<ara::rest::Client> client, ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name);
    // Ends its subscription.
    ~XObject() override;

    // The object's own REST client, else the nearest parent's; empty when none.
    std::shared_ptr<ara::rest::Client> GetClient() const;

    // Opens the object's event stream and waits (bounded by the request
    // timeout) for the first attempt. Gives the subscription, in state
    // kSubscribed, or kInvalid while the library goes on trying to reach the
    // server; empty when there is no client or the server refused (the
    // object is gone or may not be read). A second call while a subscription
    // lives gives that one and makes a stream that waits its reconnect
    // interval try again at once (not one that backs off).
    // The flag has no meaning for this binding; policy and interval are kept
    // with the subscription (events are pushed as they happen).
    std::shared_ptr<Subscription> Subscribe(bool unused, ara::rest::EventPolicy policy, std::uint64_t intervalUs);
    // False when there was no subscription.
    bool Unsubscribe();
    void SetSubscriptionStateCallback(SubscriptionStateCallback callback);
    SubscriptionStateCallback GetSubscriptionStateCallback() const;

    // Where a plain read of the server begins, for ApplyReadState of what it
    // read.
    static std::uint64_t ReadBegins();
    // Makes the copy show a state that a stream told: its "name" and every
    // field but "id" and "uri" (fields it no longer has are removed). True
    // when that changed something.
    bool ApplyStreamState(const ara::rest::ogm::Object& state);
    // Makes the copy show a state that a plain read begun at `readBegun`
    // brought, as ApplyStreamState does, unless a stream told a state since
    // the read began: the read's answer may be older than that one and would
    // undo it. False when nothing changed.
    bool ApplyReadState(const ara::rest::ogm::Object& state, std::uint64_t readBegun);

protected:
    friend class Subscription;

    // What the object does with an event of its own stream. The default (an
    // element's) applies "snapshot" and "update" and runs the post-update
    // callbacks (for a snapshot only when it changed the copy) once the
    // events read with it have all been applied: each shows the whole state,
    // so the callbacks run once for the newest; on "delete" the element
    // leaves its resource.
    virtual void OnStreamEvent(const std::string& type, const ara::rest::ogm::Object& data);
    // The events read together have all come: runs the post-update callbacks
    // that an update among them held back.
    void OnStreamEventsRead();
    // Runs before the subscription-state callback.
    virtual void OnStreamState(ara::rest::SubscriptionState state);
    // The path the stream is opened on.
    std::string StreamPath() const;
    std::shared_ptr<Subscription> OpenSubscription(ara::rest::EventPolicy policy, std::uint64_t intervalUs);
    // Removes the child with the Uuid and runs the post-remove callbacks
    // (child, then this object); false when there is none.
    bool ForgetChild(const ara::rest::Uuid& uuid);
    // GETs the path with the client and reads the JSON answer; empty when the
    // GET failed or the answer is not JSON (then logged as "<what> of <uri>: ...").
    std::shared_ptr<ara::rest::ogm::Object> FetchObject(const ara::rest::Client& client, const std::string& path,
                                                        const std::string& what) const;

private:
    bool ApplyServerState(const ara::rest::ogm::Object& state);

    const std::shared_ptr<ara::rest::Client> m_client;
    // Orders the states applied from streams and plain reads.
    std::mutex m_stateMutex;
    // When a stream last told a state, on the clock of ReadBegins; under
    // m_stateMutex.
    std::uint64_t m_streamStateTold = 0;
    std::mutex m_subscribeMutex;
    mutable std::mutex m_subscriptionMutex;
    std::shared_ptr<Subscription> m_subscription;
    SubscriptionStateCallback m_stateCallback;
    // An update applied whose post-update callbacks have not run yet; on the
    // stream's thread.
    std::atomic<bool> m_updateUntold{false};
};

}  // namespace zorn
