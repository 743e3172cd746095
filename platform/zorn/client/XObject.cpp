/*
 * Keeps the copy of a server object in step with two sources, its event stream and plain reads.
 * Stream events are applied under m_stateMutex and leave a flag, and OnStreamEventsRead then runs
 * the post-update callbacks. A read takes ReadBegins before its request and hands the value to
 * ApplyReadState, which drops an answer that a stream state has overtaken. A delete event takes
 * the object out of its parent, or marks it deleted where no parent holds it.
 */
#include "platform/zorn/client/XObject.h"

#include <stdexcept>

#include "platform/zorn/client/Subscription.h"
#include "platform/zorn/common/detail/LibraryLogger.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"

namespace zorn {

using ara::rest::SubscriptionState;

namespace {

// Ticks once at every state a stream tells, of any object: a read began
// before such a state when it began at a smaller tick.
std::atomic<std::uint64_t> g_streamStatesTold{0};

}  // namespace

XObject::XObject(std::shared_ptr<ara::rest::Client> client, ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name)
    : BaseXObject(uuid, std::move(uri), std::move(name)), m_client(std::move(client)) {}

XObject::~XObject() {
    // A caller may keep the subscription, which refers to its object only weakly, beyond the
    // object's life; its stream is ended here.
    if (m_subscription) {
        m_subscription->Cancel();
    }
}

std::shared_ptr<ara::rest::Client> XObject::GetClient() const {
    if (m_client) {
        return m_client;
    }
    // Climbs until an object has a client of its own; a parent that is no XObject ends the search
    // with none.
    const auto parent = std::dynamic_pointer_cast<XObject>(GetParent());
    return parent ? parent->GetClient() : nullptr;
}

std::shared_ptr<ara::rest::ogm::Object> XObject::FetchObject(const ara::rest::Client& client, const std::string& path,
                                                             const std::string& what) const {
    const auto body = client.Get(path);
    if (!body) {
        return nullptr;
    }
    try {
        return ara::rest::serialize::JSONSerializer().Deserialize(*body);
    } catch (const std::invalid_argument& error) {
        detail::LibraryLogger().LogWarn() << what << " of " << GetUri().ToString() << ": " << error.what();
        return nullptr;
    }
}

std::shared_ptr<Subscription> XObject::Subscribe(bool /*unused*/, ara::rest::EventPolicy policy,
                                                 std::uint64_t intervalUs) {
    return OpenSubscription(policy, intervalUs);
}

std::shared_ptr<Subscription> XObject::OpenSubscription(ara::rest::EventPolicy policy, std::uint64_t intervalUs) {
    const auto client = GetClient();
    if (!client) {
        detail::LibraryLogger().LogWarn() << "Subscription of " << GetUri().ToString() << " refused: no REST client";
        return nullptr;
    }
    // Held throughout, so that two callers cannot both open a stream. m_subscriptionMutex is taken
    // only briefly, as a state told while Open waits needs it to look up the callback.
    std::lock_guard<std::mutex> subscribing(m_subscribeMutex);
    std::shared_ptr<Subscription> existing;
    {
        std::lock_guard<std::mutex> lock(m_subscriptionMutex);
        existing = m_subscription;
    }
    // A live subscription keeps its first policy and interval; a cancelled one is replaced.
    if (existing && existing->GetSubscriptionState() != SubscriptionState::kCanceled) {
        existing->Retry();
        return existing;
    }
    auto subscription =
        std::make_shared<Subscription>(std::static_pointer_cast<XObject>(shared_from_this()), policy, intervalUs);
    if (subscription->Open(client, StreamPath()) == SubscriptionState::kCanceled) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_subscriptionMutex);
    m_subscription = subscription;
    return subscription;
}

bool XObject::Unsubscribe() {
    std::shared_ptr<Subscription> subscription;
    {
        std::lock_guard<std::mutex> lock(m_subscriptionMutex);
        subscription = std::move(m_subscription);
    }
    if (!subscription) {
        return false;
    }
    subscription->Cancel();
    return true;
}

void XObject::SetSubscriptionStateCallback(SubscriptionStateCallback callback) {
    std::lock_guard<std::mutex> lock(m_subscriptionMutex);
    m_stateCallback = std::move(callback);
}

XObject::SubscriptionStateCallback XObject::GetSubscriptionStateCallback() const {
    std::lock_guard<std::mutex> lock(m_subscriptionMutex);
    return m_stateCallback;
}

std::uint64_t XObject::ReadBegins() { return g_streamStatesTold.load(); }

bool XObject::ApplyStreamState(const ara::rest::ogm::Object& state) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // Say a read began at 4 and this state makes the tick 5: ApplyReadState finds 5 > 4 and drops
    // the answer. A read begun afterwards gets 5 and is applied. An object that no stream has told
    // of stays at 0, so its reads are applied.
    m_streamStateTold = ++g_streamStatesTold;
    return ApplyServerState(state);
}

bool XObject::ApplyReadState(const ara::rest::ogm::Object& state, std::uint64_t readBegun) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_streamStateTold > readBegun) {
        return false;
    }
    return ApplyServerState(state);
}

bool XObject::ApplyServerState(const ara::rest::ogm::Object& state) {
    // Callers hold m_stateMutex. The fields are pared down on a copy, as the caller's state is
    // const. A name that is not a string is dropped and the old one stays.
    ara::rest::ogm::Object fields = state;
    fields.Remove("id");
    fields.Remove("uri");
    bool changed = false;
    if (const auto* name = fields.GetField("name")) {
        if (const auto* text = ara::rest::ogm::Cast<ara::rest::ogm::String>(&name->GetValue())) {
            changed = text->GetValue() != GetName();
            SetName(text->GetValue());
        }
        fields.Remove("name");
    }
    // ReplaceFields comes first, so that a changed name does not short-circuit it.
    return ReplaceFields(fields) || changed;
}

void XObject::OnStreamEvent(const std::string& type, const ara::rest::ogm::Object& data) {
    const auto self = shared_from_this();
    if (type == "snapshot" || type == "update") {
        // A stream opens (and reopens after a loss) with a snapshot, which is
        // an update only where it differs from the copy; an update event is
        // passed on changed or not.
        const bool changed = ApplyStreamState(data);
        if (changed || type == "update") {
            m_updateUntold = true;
        }
    } else if (type == "delete") {
        // Tells of an update still held back before the removal, so that callbacks run in the
        // order of the events.
        OnStreamEventsRead();
        const auto parent = std::dynamic_pointer_cast<XObject>(GetParent());
        if (parent && parent->ForgetChild(GetUuid())) {
            return;
        }
        SetDeleted(true);
    }
}

void XObject::OnStreamEventsRead() {
    // Tested and cleared in one step: three updates read together give one run, and an update
    // applied later sets the flag anew.
    if (m_updateUntold.exchange(false)) {
        const auto parent = GetParent();
        RunPostCallbacks(PostEvent::kUpdate, shared_from_this(), parent.get());
    }
}

void XObject::OnStreamState(SubscriptionState /*state*/) {}

bool XObject::ForgetChild(const ara::rest::Uuid& uuid) {
    // The returned pointer keeps the child alive for its callbacks; a repeated delete finds no
    // child and runs none.
    const auto removed = DetachChild(uuid);
    if (!removed) {
        return false;
    }
    RunPostCallbacks(PostEvent::kRemove, removed, this);
    return true;
}

std::string XObject::StreamPath() const {
    const std::string& path = GetUri().GetPath();
    return path.empty() ? "/" : path;
}

}  // namespace zorn
