/*
 * Keeps a subscription to the privacy groups alive and delivers two values: whether the connection
 * is up, and the privacy mode, which is the negated location-data flag of the first group. A
 * watchdog thread starts a new attempt whenever m_subscribed is false; the subscription's state
 * callback sets and clears that flag, and its post-update callback forwards changed modes. The
 * connection is reported before the mode, and m_forward_mutex keeps mode deliveries in order.
 * UnsubscribeResources ends both the thread and the subscriptions, and m_running is not set again
 * afterwards.
 */
#include "clients/CServicePrivacysetupProxyWrapper.h"

#include <algorithm>
#include <exception>

#include "platform/log/Logging.h"
#include "platform/zorn/common/rest/Allocator.h"
#include "platform/exec/ThreadName.h"
#include "platform/zorn/client/rest/EventPolicy.h"

namespace pnc::pnc_service::pnc_privacysetup_clt {

using ara::rest::SubscriptionState;

namespace {

constexpr const char* kAttempt = "CServicePrivacysetupProxyWrapper::SubscribePrivacysetupPrivacyGroups ";
constexpr const char* kStateCallback = "CServicePrivacysetupProxyWrapper FSubscriptionStateCallback ";
constexpr const char* kPostUpdate = "CServicePrivacysetupProxyWrapper FPostUpdateCallback ";
constexpr const char* kUnsubscribe = "CServicePrivacysetupProxyWrapper::UnsubscribeResources ";
// How the privacy groups are subscribed: triggered and periodic events, 2 s.
constexpr std::uint64_t kElementIntervalUs = 2000000;

// A value outside the four enumerators reaches the last return. Without a default case, a compiler
// can warn when an enumerator is added and not handled here.
const char* StateName(SubscriptionState state) {
    switch (state) {
        case SubscriptionState::kSubscribed:
            return "kSubscribed";
        case SubscriptionState::kCanceled:
            return "kCanceled";
        case SubscriptionState::kResubscribe:
            return "kResubscribe";
        case SubscriptionState::kInvalid:
            return "kInvalid";
    }
    return "undefined state";
}

}  // namespace

CServicePrivacysetupProxyWrapper::CServicePrivacysetupProxyWrapper(std::chrono::milliseconds watchdogPeriod,
                                                                   std::chrono::milliseconds firstTryDelay)
    : m_watchdog_period(watchdogPeriod),
      m_first_try_delay(firstTryDelay),
      m_pr_group_objects(ara::rest::GetDefaultAllocator()->GetResource()),
      m_post_update_cb([this](std::shared_ptr<zorn::BaseXObject> object) { FPostUpdateCallback(std::move(object)); }),
      m_subscription_state_cb([this](std::shared_ptr<zorn::Subscription> subscription, SubscriptionState state) {
          FSubscriptionStateCallback(std::move(subscription), state);
      }),
      m_logger(ara::log::CreateLogger("PPCT", "Service Privacysetup Proxy Wrapper")) {}

CServicePrivacysetupProxyWrapper::~CServicePrivacysetupProxyWrapper() {
    m_logger.LogInfo() << "CServicePrivacysetupProxyWrapper destructor ... ";
    if (!m_unsubscribed && !UnsubscribeResources()) {
        m_logger.LogInfo() << "CServicePrivacysetupProxyWrapper destructor FAILED to UnsubscribeResources!";
    }
    // Needed even when unsubscribing was skipped above: a watchdog may have been started after it,
    // and destroying a std::thread that is still joinable terminates the program.
    JoinWatchdog();
    // Released here, while the callbacks they may still run find the wrapper
    // whole.
    m_subscription.reset();
    m_pr_groups_resource.reset();
    // The objects are moved out under the lock and released after it. A callback that runs during
    // their release takes the same mutex in FirstPrivacyGroupObject and would deadlock if it were
    // still held.
    PrivacyGroupObjects objects(ara::rest::GetDefaultAllocator()->GetResource());
    {
        std::lock_guard<std::mutex> lock(m_pr_group_objects_mutex);
        objects.swap(m_pr_group_objects);
    }
    objects.clear();
    ReleaseSetupClient();
}

// StopFollowing comes before the reset because dropping this pointer ends the client only if no
// one else shares it. The null pointer left behind makes the next attempt create a new client.
void CServicePrivacysetupProxyWrapper::ReleaseSetupClient() {
    if (m_pr_setup_client) {
        m_pr_setup_client->StopFollowing();
    }
    m_pr_setup_client.reset();
}

bool CServicePrivacysetupProxyWrapper::SetCallbackForPrivacyMode(std::function<void(bool)> callback) {
    if (!callback) {
        return false;
    }
    // Stored without a lock, while the watchdog and the subscription's threads read it later; it
    // therefore has to be set before the watchdog starts. The same holds for the connection
    // callback.
    m_privacy_mode_cb = std::move(callback);
    return true;
}

bool CServicePrivacysetupProxyWrapper::SetCallbackForConnStatus(std::function<void(bool)> callback) {
    if (!callback) {
        return false;
    }
    m_conn_status_cb = std::move(callback);
    return true;
}

bool CServicePrivacysetupProxyWrapper::HandleAndSubscribeResources() {
    m_logger.LogInfo() << "PRIVACY_DEBUG_0 CServicePrivacysetupProxyWrapper::HandleAndSubscribeResources starting ... ";
    try {
        // Assigning to a std::thread that is still joinable terminates the program, so an earlier
        // watchdog must have been joined before this runs again. A thread that cannot be created
        // throws, which becomes false below.
        m_watchdog_thread = std::thread([this] {
            pnc::platform::NameThisThread("pnc-privacy-wd");
            StartSubscriptionWatchdog();
        });
    } catch (const std::exception& error) {
        m_logger.LogError() << "CServicePrivacysetupProxyWrapper::HandleAndSubscribeResources EXCEPTION:"
                            << error.what();
        return false;
    } catch (...) {
        m_logger.LogError() << "CServicePrivacysetupProxyWrapper::HandleAndSubscribeResources EXCEPTION!";
        return false;
    }
    m_logger.LogInfo() << "CServicePrivacysetupProxyWrapper::HandleAndSubscribeResources SUCCESFULLY!";
    return true;
}

void CServicePrivacysetupProxyWrapper::StartSubscriptionWatchdog() {
    m_logger.LogInfo() << "Diff thread CServicePrivacysetupProxyWrapper::StartSubscriptionWatchdog is starting ...";
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_running_mutex);
            if (!m_running) {
                return;
            }
        }
        std::chrono::milliseconds sleep = m_watchdog_period;
        // The first round waits m_first_try_delay, later ones m_watchdog_period. With 1 s and 10
        // s, the first attempt starts after 1 s and the next check comes 10 s after that attempt
        // has ended.
        if (!m_first_try_done) {
            m_first_try_done = true;
            m_logger.LogInfo() << "Diff thread CServicePrivacysetupProxyWrapper::StartSubscriptionWatchdog Start the "
                                  "first subscription try...";
            sleep = m_first_try_delay;
        }
        if (!SleepWhileRunning(sleep)) {
            return;
        }
        bool subscribed = false;
        {
            // The flag is copied so that the attempt runs without this mutex, which the attempt
            // itself and the state callback lock again.
            std::lock_guard<std::mutex> lock(m_subscribed_mutex);
            subscribed = m_subscribed;
        }
        if (subscribed) {
            continue;
        }
        SubscribePrivacysetupPrivacyGroups();
    }
}

bool CServicePrivacysetupProxyWrapper::SleepWhileRunning(std::chrono::milliseconds period) {
    // wait_for returns the predicate's value, so the result is true after a full period and false
    // as soon as m_running is cleared. A stop that came before the wait is noticed at once, and a
    // spurious wake-up goes back to waiting.
    std::unique_lock<std::mutex> lock(m_running_mutex);
    return !m_running_changed.wait_for(lock, period, [this] { return !m_running; });
}

// One attempt: get a client, refresh the group list, follow its objects, subscribe to them and
// judge the outcome by the state of the subscription held last. `succeeded` stays false on an
// exception as well, so a loss that is still pending gets reported on the failing paths too.
void CServicePrivacysetupProxyWrapper::SubscribePrivacysetupPrivacyGroups() {
    std::lock_guard<std::mutex> attempt(m_subscribe_mutex);
    m_logger.LogInfo() << kAttempt << "In";
    m_subscription.reset();
    m_pr_groups_resource.reset();
    std::uint8_t found = 0;
    std::uint8_t subscribed = 0;
    bool result = false;
    bool succeeded = false;
    try {
        if (!m_pr_setup_client) {
            // Kept only once discovery went through, so that a failed one
            // starts over with a new client.
            auto client = ara::rest::MakeSharedPointer<PrivacysetupClient>(ara::rest::GetDefaultAllocator(),
                                                                           m_service_name, m_config_path);
            client->Initialize();
            client->InitServices(m_service_name, m_config_path, true);
            m_pr_setup_client = std::move(client);
        }
        m_logger.LogInfo() << kAttempt << "PrivacysetupClient::Make ok = " << (m_pr_setup_client != nullptr);
        m_pr_groups_resource = m_pr_setup_client->GetPrivacysetupPrivacyGroups();
        result = m_pr_groups_resource && m_pr_groups_resource->Refresh();
        m_logger.LogInfo() << kAttempt << "m_pr_groups_resource->Refresh() ok = " << result;
        if (result) {
            const auto objects = FollowedObjects(m_pr_groups_resource->GetElements(false));
            // The list is replaced before subscribing, because the update callbacks look up the
            // first group in it and must find the new objects there.
            Follow(objects);
            m_logger.LogInfo() << kAttempt << "m_pr_groups_resource->GetPrivacyGroupObjects ok = " << !objects.empty();
            result = !objects.empty();
            if (result) {
                SubscribePrivacysetupPrivacyGroups_sub1(objects, found, subscribed);
            }
        } else {
            // The peer is gone or cannot give its list: nothing of it is
            // followed until it can, so that no thread or socket waits for it.
            Follow(PrivacyGroupObjects(ara::rest::GetDefaultAllocator()->GetResource()));
            m_pr_groups_resource.reset();
            ReleaseSetupClient();
        }
        m_logger.LogInfo() << kAttempt << "founded: " << found << " priv group objects";
        m_logger.LogInfo() << kAttempt << "tried to subscribe to: " << subscribed << " priv group objects";
        // m_subscription holds what the last non-null group returned, or null if none was tried.
        // The null test is needed because the next step calls through the pointer when `result` is
        // true.
        result = result && m_subscription != nullptr;
        succeeded = SubscribePrivacysetupPrivacyGroups_sub2(result);
    } catch (const std::exception& error) {
        m_logger.LogError() << kAttempt << "EXCEPTION:" << error.what();
    } catch (...) {
        m_logger.LogError() << kAttempt << "EXCEPTION!";
    }
    if (!succeeded) {
        ReportLossAfterCancel();
    }
}

CServicePrivacysetupProxyWrapper::PrivacyGroupObjects CServicePrivacysetupProxyWrapper::FollowedObjects(
    const std::vector<std::shared_ptr<zorn::Element>>& elements) {
    const std::size_t most = m_pr_groups_resource->GetClient()->GetConfiguration().maxFollowedElements;
    PrivacyGroupObjects objects(ara::rest::GetDefaultAllocator()->GetResource());
    // With 10 groups and a limit of 8, indexes 0 to 7 are kept and the warning below reports 2
    // left out.
    for (std::size_t index = 0; index < elements.size() && index < most; ++index) {
        // An element of another type becomes a null entry and keeps its place, so users of the
        // list have to check for null. A null first entry means that there is no source for the
        // privacy mode.
        objects.push_back(std::dynamic_pointer_cast<PrivacyGroupObject>(elements[index]));
    }
    if (elements.size() > most) {
        m_logger.LogWarn() << kAttempt << (elements.size() - most) << " privacy groups beyond the first " << most
                           << " are not followed";
    }
    return objects;
}

// Installs the new list and ends the subscriptions of objects that are no longer in it, comparing
// pointers. From {A, B} to {B, C}, only A is unsubscribed; C gets its subscription later in the
// attempt. An empty list unsubscribes all former objects.
void CServicePrivacysetupProxyWrapper::Follow(const PrivacyGroupObjects& objects) {
    PrivacyGroupObjects left(ara::rest::GetDefaultAllocator()->GetResource());
    {
        std::lock_guard<std::mutex> lock(m_pr_group_objects_mutex);
        left.swap(m_pr_group_objects);
        m_pr_group_objects = objects;
    }
    // Without the list lock, as in UnsubscribeResources.
    for (const auto& object : left) {
        if (object && std::find(objects.begin(), objects.end(), object) == objects.end()) {
            object->Unsubscribe();
        }
    }
}

void CServicePrivacysetupProxyWrapper::SubscribePrivacysetupPrivacyGroups_sub1(const PrivacyGroupObjects& objects,
                                                                               std::uint8_t& found,
                                                                               std::uint8_t& subscribed) {
    for (const auto& object : objects) {
        {
            // UnsubscribeResources waits for the attempt: it ends here.
            std::lock_guard<std::mutex> lock(m_running_mutex);
            if (!m_running) {
                break;
            }
        }
        // Null entries count as found, while `subscribed` grows only with a valid subscription.
        // The caller uses both numbers for its log lines alone.
        ++found;
        if (!object) {
            m_logger.LogInfo() << kAttempt << "founded PrivacyGroupObject NULL!";
            continue;
        }
        m_subscription = object->Subscribe(false, ara::rest::EventPolicy::kTriggeredAndPeriodic, kElementIntervalUs);
        if (!m_subscription) {
            m_logger.LogInfo() << kAttempt << "xobj->Subscribe return a NULL subscription pointer!";
            continue;
        }
        m_logger.LogInfo() << kAttempt << "xobj->Subscribe return a valid subscription pointer!";
        // Set once a subscription exists. A state reached before this point may not come through
        // the callback, which is why the attempt asks for the state itself at its end.
        object->SetPostUpdateCallback(m_post_update_cb);
        object->SetSubscriptionStateCallback(m_subscription_state_cb);
        ++subscribed;
    }
}

bool CServicePrivacysetupProxyWrapper::SubscribePrivacysetupPrivacyGroups_sub2(bool result) {
    // `result` is tested first: it is false when m_subscription is null.
    if (!result || m_subscription->GetSubscriptionState() != SubscriptionState::kSubscribed) {
        m_logger.LogInfo() << kAttempt << "still not subscribed, try again...";
        return false;
    }
    m_logger.LogInfo() << kAttempt << "Subscribed SUCCESSFULLY!";
    {
        // The lock ends before ReportConnection, so the receiver's callback does not run under
        // m_subscribed_mutex.
        std::lock_guard<std::mutex> lock(m_subscribed_mutex);
        m_subscribed = true;
        m_loss_pending = false;
    }
    ReportConnection(true);
    const auto first = FirstPrivacyGroupObject();
    if (!first) {
        m_logger.LogInfo() << kAttempt << "LocationData still not available ";
        return true;
    }
    bool prMode = false;
    {
        // Read under the lock, so that a newer update of the stream is handed on after this one.
        std::lock_guard<std::mutex> forwarding(m_forward_mutex);
        // Location data available means privacy off: true gives prMode false. The value is handed
        // on without the comparison that ForwardPrivacyMode makes, so after a renewed subscription
        // the receiver hears the mode again even if it is the same as before the loss.
        prMode = !first->GetLocationData();
        HandOnPrivacyMode(prMode);
    }
    m_logger.LogInfo() << kAttempt << "retrieved and forwarded the initial pr_mode = " << prMode;
    return true;
}

// A cancelled subscription gets one attempt at renewal before its loss is reported. If that
// attempt succeeds, the receiver hears no false at all; if it fails, false is sent once, and as
// the flag is cleared here, further failing attempts stay silent.
void CServicePrivacysetupProxyWrapper::ReportLossAfterCancel() {
    {
        std::lock_guard<std::mutex> lock(m_subscribed_mutex);
        if (!m_loss_pending) {
            return;
        }
        m_loss_pending = false;
    }
    m_logger.LogInfo() << kAttempt << "renewal after a cancelled subscription failed, connection lost";
    ReportConnection(false);
}

void CServicePrivacysetupProxyWrapper::FSubscriptionStateCallback(std::shared_ptr<zorn::Subscription> /*subscription*/,
                                                                  SubscriptionState state) {
    const char* const name = StateName(state);
    switch (state) {
        case SubscriptionState::kSubscribed:
            m_logger.LogInfo() << kStateCallback << "connection/subscription is"
                               << " SUCCESSFULLY! - SubscriptionState = " << name;
            SetSubscribed(true);
            ReportConnection(true);
            // The stream counts as subscribed once the group's state came:
            // its mode is handed on after the connection, as an attempt that
            // subscribes hands it on, also when the state was no news to the
            // copy.
            ForwardPrivacyMode();
            break;
        case SubscriptionState::kInvalid:
            m_logger.LogInfo() << kStateCallback << "connection/subscription is"
                               << " FAILED!! - SubscriptionState = " << name;
            // Reported before the flag is cleared. The watchdog starts a new attempt once it sees
            // m_subscribed false, and that attempt's true must not overtake this false.
            ReportConnection(false);
            SetSubscribed(false);
            break;
        default: {
            m_logger.LogInfo() << kStateCallback << "connection/subscription "
                               << " not in a managed state. - SubscriptionState = " << name;
            std::lock_guard<std::mutex> lock(m_subscribed_mutex);
            m_subscribed = false;
            // Nothing is reported yet for these two states: the watchdog's next attempt either
            // restores the connection or reports the loss. For another unmanaged state the flag is
            // cleared, so no loss is reported later.
            m_loss_pending = state == SubscriptionState::kCanceled || state == SubscriptionState::kResubscribe;
            break;
        }
    }
    if (!m_conn_status_cb) {
        m_logger.LogInfo() << kStateCallback << "Set_conn_up callback fnc is null!";
    }
}

void CServicePrivacysetupProxyWrapper::SetSubscribed(bool subscribed) {
    std::lock_guard<std::mutex> lock(m_subscribed_mutex);
    m_subscribed = subscribed;
    // The connection state is delivered with the state itself.
    m_loss_pending = false;
}

// The updated object matters for the null check and the log line alone. The mode is read from the
// first followed group, so an update of a different group just leads to another look at the first
// one.
void CServicePrivacysetupProxyWrapper::FPostUpdateCallback(std::shared_ptr<zorn::BaseXObject> object) {
    if (const auto heldBack = m_update_lines.Admit()) {
        m_logger.LogInfo() << kPostUpdate << "obj caller name = " << (object ? object->GetName() : std::string())
                           << ara::log::LogThrottle::HeldBackNote(*heldBack);
    }
    if (!object || !m_privacy_mode_cb || !FirstPrivacyGroupObject()) {
        // Failures have a throttle of their own, so the lines for ordinary updates do not use up
        // what it admits.
        if (const auto heldBack = m_failed_update_lines.Admit()) {
            m_logger.LogInfo() << kPostUpdate << "FAILED!" << ara::log::LogThrottle::HeldBackNote(*heldBack);
        }
        return;
    }
    ForwardPrivacyMode();
}

// m_connection_reported is withdrawn before the receiver hears false and set after it has heard
// true, so ForwardPrivacyMode passes a mode on only between the two. The callback itself runs
// without m_forward_mutex.
void CServicePrivacysetupProxyWrapper::ReportConnection(bool up) {
    if (!up) {
        std::lock_guard<std::mutex> forwarding(m_forward_mutex);
        m_connection_reported = false;
    }
    if (m_conn_status_cb) {
        m_conn_status_cb(up);
    }
    if (up) {
        std::lock_guard<std::mutex> forwarding(m_forward_mutex);
        m_connection_reported = true;
    }
}

void CServicePrivacysetupProxyWrapper::ForwardPrivacyMode() {
    std::lock_guard<std::mutex> forwarding(m_forward_mutex);
    const auto first = FirstPrivacyGroupObject();
    if (!m_connection_reported || !first || !m_privacy_mode_cb) {
        return;
    }
    try {
        const bool prMode = !first->GetLocationData();
        // Compared with the value handed on last: location data false, false, true gives prMode
        // true, then a dropped repeat, then false.
        if (m_forwarded_pr_mode == prMode) {
            return;
        }
        HandOnPrivacyMode(prMode);
        m_logger.LogInfo() << kPostUpdate << "retrieved and forward successfully pr_mode = " << prMode;
    } catch (const std::exception& error) {
        m_logger.LogError() << kPostUpdate << "EXCEPTION:" << error.what();
    } catch (...) {
        m_logger.LogError() << kPostUpdate << "EXCEPTION!";
    }
}

// The callers hold m_forward_mutex, which is not recursive, so the mode callback must not lead
// back into ForwardPrivacyMode or ReportConnection on the same thread.
void CServicePrivacysetupProxyWrapper::HandOnPrivacyMode(bool prMode) {
    if (m_privacy_mode_cb) {
        m_privacy_mode_cb(prMode);
    }
    // Recorded after the callback has returned: if it throws, the old value stays and the next
    // update can deliver the mode again.
    m_forwarded_pr_mode = prMode;
}

// Without effect when no thread was started or it is already joined, so repeated calls are fine.
// It must not run on the watchdog thread, as a thread cannot join itself; the receivers'
// callbacks, which an attempt runs there, must therefore not call UnsubscribeResources.
void CServicePrivacysetupProxyWrapper::JoinWatchdog() {
    if (m_watchdog_thread.joinable()) {
        m_watchdog_thread.join();
    }
}

// Returns a shared pointer, so the object stays valid for the caller even if the list is replaced
// right after. Null when the list is empty or its first entry is null.
std::shared_ptr<zorn::client::privacysetup::PrivacyGroupObject>
CServicePrivacysetupProxyWrapper::FirstPrivacyGroupObject() const {
    std::lock_guard<std::mutex> lock(m_pr_group_objects_mutex);
    return m_pr_group_objects.empty() ? nullptr : m_pr_group_objects.front();
}

bool CServicePrivacysetupProxyWrapper::UnsubscribeResources() {
    m_logger.LogError() << kUnsubscribe << "In";
    if (m_unsubscribed) {
        // A watchdog started after the first unsubscription ended at once; it still has to be joined.
        JoinWatchdog();
        return true;
    }
    // Set before the work starts, so a call that fails part-way is not repeated by a later one.
    m_unsubscribed = true;
    try {
        {
            std::lock_guard<std::mutex> lock(m_subscribed_mutex);
            // Makes a watchdog that has passed its running check skip a new attempt instead of
            // subscribing again during the shutdown.
            m_subscribed = true;
        }
        {
            std::lock_guard<std::mutex> lock(m_running_mutex);
            // Changed under the mutex that the sleeping watchdog waits with; otherwise the change
            // could fall between its check and its wait, and the notification would be missed.
            m_running = false;
        }
        m_running_changed.notify_all();
        // Joined before the list is copied, because an attempt still in progress can replace the
        // list through Follow.
        JoinWatchdog();
        PrivacyGroupObjects objects(ara::rest::GetDefaultAllocator()->GetResource());
        {
            std::lock_guard<std::mutex> lock(m_pr_group_objects_mutex);
            // Copied rather than swapped out: update callbacks that still run while the
            // subscriptions end find the first group in the member list, which is cleared
            // afterwards.
            objects = m_pr_group_objects;
        }
        // Without the list lock: ending a subscription waits for its thread,
        // which may be in the post-update callback.
        for (const auto& object : objects) {
            if (object) {
                object->Unsubscribe();
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_pr_group_objects_mutex);
            m_pr_group_objects.clear();
        }
        m_logger.LogInfo() << kUnsubscribe << "SUCCESSFULLY!";
        return true;
    } catch (const std::exception& error) {
        m_logger.LogError() << kUnsubscribe << "EXCEPTION:" << error.what();
    } catch (...) {
        m_logger.LogError() << kUnsubscribe << "EXCEPTION!";
    }
    m_logger.LogInfo() << kUnsubscribe << "some objects already null during the unsubscription process!";
    return false;
}

}  // namespace pnc::pnc_service::pnc_privacysetup_clt
