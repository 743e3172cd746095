#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clients/CServicePrivacysetupProxyIntf.h"
#include "clients/PrivacyGroupObject.h"
#include "clients/PrivacysetupClient.h"
#include "platform/log/LogThrottle.h"
#include "platform/log/Logger.h"
#include "platform/zorn/client/Subscription.h"
#include "platform/zorn/client/rest/SubscriptionState.h"
#include "platform/zorn/common/BaseXObject.h"

namespace pnc::pnc_service::pnc_privacysetup_clt {

// The privacy-setup web service behind the zorn client model: a watchdog
// thread subscribes the elements of the resource privacyGroups (first after
// `firstTryDelay`, then every `watchdogPeriod` while no subscription is up)
// and the zorn library's callbacks become the two boolean callbacks. The
// privacy mode is the negation of "locationData" of the first listed
// element, true (privacy on) when it has no such field. At most the first
// "maxFollowedElements" of the client configuration are subscribed (a warn
// line tells of the rest); an element no longer listed is unsubscribed, and
// every one when the list cannot be read, so that no thread or socket is
// left waiting for a peer that went.
//
// An update hands the privacy mode on as soon as it is read, when it differs
// from the one handed on last: a peer that changes nothing costs no callback.
// How often a peer can change it is bounded by what the zorn library reads of
// its stream; a peer that sends more has its stream dropped and the group's
// state read afresh, so the mode handed on is never older than that pause.
//
// Threads and locks: an attempt runs on the watchdog thread under
// m_subscribe_mutex and calls the callbacks there; the library's callbacks
// run on its threads. m_forward_mutex orders the privacy modes handed on and
// is held while the privacy-mode callback runs. m_running_mutex,
// m_subscribed_mutex and m_pr_group_objects_mutex are each held only to read
// or write what they guard, never while anything else is called.
class CServicePrivacysetupProxyWrapper : public CServicePrivacysetupProxyIntf {
public:
    static constexpr std::chrono::milliseconds kWatchdogPeriod{5000};
    static constexpr std::chrono::milliseconds kFirstTryDelay{10};

    explicit CServicePrivacysetupProxyWrapper(std::chrono::milliseconds watchdogPeriod = kWatchdogPeriod,
                                              std::chrono::milliseconds firstTryDelay = kFirstTryDelay);
    // Unsubscribes unless that was done, joins the watchdog, then releases the
    // zorn objects.
    ~CServicePrivacysetupProxyWrapper() override;
    CServicePrivacysetupProxyWrapper(const CServicePrivacysetupProxyWrapper&) = delete;
    CServicePrivacysetupProxyWrapper& operator=(const CServicePrivacysetupProxyWrapper&) = delete;

    bool HandleAndSubscribeResources() override;
    // Wakes the watchdog and joins it, so it returns once a running attempt is
    // over. A later call only joins a watchdog started after the first.
    bool UnsubscribeResources() override;
    bool SetCallbackForPrivacyMode(std::function<void(bool)> callback) override;
    bool SetCallbackForConnStatus(std::function<void(bool)> callback) override;

protected:
    // The zorn library's callback of every subscribed element's subscription
    // state. Tests call it to stand in for states that the HTTP binding never
    // reports on its own.
    void FSubscriptionStateCallback(std::shared_ptr<zorn::Subscription> subscription,
                                    ara::rest::SubscriptionState state);

private:
    using PrivacyGroupObject = zorn::client::privacysetup::PrivacyGroupObject;
    using PrivacyGroupObjects = std::pmr::vector<std::shared_ptr<PrivacyGroupObject>>;

    void StartSubscriptionWatchdog();
    // Waits for the watchdog thread unless there is none to wait for.
    void JoinWatchdog();
    // Sleeps the period unless UnsubscribeResources ends the running period
    // first; false once it has.
    bool SleepWhileRunning(std::chrono::milliseconds period);
    void SubscribePrivacysetupPrivacyGroups();
    // Lets the client go once its registry's stream has ended, so that the
    // stream's thread is never the one left to destroy it.
    void ReleaseSetupClient();
    // The listed elements that are followed.
    PrivacyGroupObjects FollowedObjects(const std::vector<std::shared_ptr<zorn::Element>>& elements);
    // Makes the objects the followed ones; those followed before and not now
    // are unsubscribed.
    void Follow(const PrivacyGroupObjects& objects);
    void SubscribePrivacysetupPrivacyGroups_sub1(const PrivacyGroupObjects& objects, std::uint8_t& found,
                                                 std::uint8_t& subscribed);
    // True when the subscription is up and delivered.
    bool SubscribePrivacysetupPrivacyGroups_sub2(bool result);
    // A subscription cancelled or resubscribed by the library whose renewal
    // failed counts as a lost connection.
    void ReportLossAfterCancel();
    void FPostUpdateCallback(std::shared_ptr<zorn::BaseXObject> object);
    // Reports the connection up or lost. A mode is handed on only while the
    // connection is reported up: a group's first event that comes before the
    // attempt has reported it leaves its mode to the attempt, which hands it
    // on after the connection.
    void ReportConnection(bool up);
    // Hands the first group's privacy mode on when it differs from the one
    // handed on last and the connection is reported up.
    void ForwardPrivacyMode();
    // Calls the privacy-mode callback and notes what it was given; under
    // m_forward_mutex.
    void HandOnPrivacyMode(bool prMode);
    std::shared_ptr<PrivacyGroupObject> FirstPrivacyGroupObject() const;
    void SetSubscribed(bool subscribed);

    const std::chrono::milliseconds m_watchdog_period;
    const std::chrono::milliseconds m_first_try_delay;
    std::function<void(bool)> m_privacy_mode_cb;
    std::function<void(bool)> m_conn_status_cb;
    const std::string m_service_name{"privacysetup"};
    const std::string m_config_path{"/opt/PnC__TOLV1_Sys_Adaptive_01/etc/privacysetup_conf.json"};
    std::shared_ptr<PrivacysetupClient> m_pr_setup_client;
    std::shared_ptr<PrivacysetupClient::PrivacyGroups> m_pr_groups_resource;
    std::shared_ptr<zorn::Subscription> m_subscription;
    PrivacyGroupObjects m_pr_group_objects;
    mutable std::mutex m_pr_group_objects_mutex;
    std::function<void(std::shared_ptr<zorn::BaseXObject>)> m_post_update_cb;
    std::function<void(std::shared_ptr<zorn::Subscription>, ara::rest::SubscriptionState)> m_subscription_state_cb;
    bool m_running = true;
    std::condition_variable m_running_changed;
    std::thread m_watchdog_thread;
    bool m_first_try_done = false;
    bool m_subscribed = false;
    // Set by kCanceled and kResubscribe, taken by the next attempt.
    bool m_loss_pending = false;
    bool m_unsubscribed = false;
    std::mutex m_running_mutex;
    std::mutex m_subscribed_mutex;
    std::mutex m_subscribe_mutex;
    std::mutex m_forward_mutex;
    std::optional<bool> m_forwarded_pr_mode;
    // Whether the connection was last reported up; under m_forward_mutex.
    bool m_connection_reported = false;
    // An update of any followed group logs its caller line through these, as
    // a peer decides how often that happens.
    ara::log::LogThrottle m_update_lines;
    ara::log::LogThrottle m_failed_update_lines;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_privacysetup_clt
