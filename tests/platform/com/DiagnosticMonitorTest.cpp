/*
 * Runs a monitor and a manager against each other over a local socket, in one process. The manager
 * subscribes to the monitor's actions and calls InitMonitor; the monitor's hook sends an action
 * before the reply goes out. The test first waits until the subscription works, then checks the
 * reply, the reason received and that the action arrived.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "platform/com/diagnostics/DiagnosticMonitorSkeleton.h"
#include "platform/com/future/Promise.h"
#include "platform/com/proxy/Proxy.h"
#include "platform/com/proxy/Proxy_event.h"
#include "platform/com/proxy/Proxy_method.h"
#include "tests/platform/com/Latch.h"
#include "tests/platform/com/TestDeployment.h"
#include "tests/platform/com/TestSkeleton.h"

namespace {

using namespace pnc::test_service;
using rin::dm::dem::DiagnosticMonitor;

// The diagnostic event manager's side, as a test peer.
class Monitor_manager : public ara::com::internal::proxy::Proxy<DiagnosticMonitor> {
public:
    explicit Monitor_manager(const Handle_type& handle) : Proxy(handle), InitMonitor(Consumer()), MonitorAction(Consumer()) {}
    ara::com::internal::proxy::Proxy_method<DiagnosticMonitor::InitMonitor> InitMonitor;
    ara::com::internal::proxy::Proxy_event<DiagnosticMonitor::MonitorAction> MonitorAction;
};

class Monitor : public rin::dm::dem::skeleton::DiagnosticMonitorSkeleton {
public:
    Monitor(const std::string& dtc, std::function<void(rin::dm::types::InitMonitorReasonType)> onInit)
        : DiagnosticMonitorSkeleton(nuva::com::runtime::Instance_id(dtc),
                                    rin::com::cpp_binding::Method_call_processing_mode::parallel),
          m_onInit(std::move(onInit)) {}
    // Ends the offer while m_onInit still exists; members are destroyed only after this body.
    ~Monitor() override { StopOfferService(); }

    // The promise is already fulfilled when the hook runs, but its future is returned only
    // afterwards, so the caller gets no reply until m_onInit is done.
    nuva::com::Future<void> InitMonitor(rin::dm::types::InitMonitorReasonType reason) override {
        nuva::com::Promise<void> promise;
        promise.set_value();
        m_onInit(reason);
        return promise.get_future();
    }

private:
    std::function<void(rin::dm::types::InitMonitorReasonType)> m_onInit;
};

TEST(DiagnosticMonitorService, InitMonitorRunsBeforeTheReplyAndActionsReachTheManager) {
    Test_deployment::Write(
        {Test_deployment::Service(DiagnosticMonitor::service_name, "8495360", 0x4004, "unix:dem-8495360.sock")});
    // The hook needs the monitor that is still being constructed, so it goes through this pointer,
    // which is set before OfferService lets calls in.
    Monitor* self = nullptr;
    std::atomic<int> reasons{0};
    Monitor monitor("8495360", [&](rin::dm::types::InitMonitorReasonType reason) {
        reasons += reason;
        // A result reported from inside InitMonitor is sent before the reply.
        self->MonitorAction.Send(1);
    });
    self = &monitor;
    monitor.OfferService();

    Latch actions;
    Monitor_manager manager(HandleOf("8495360", DiagnosticMonitor::service_name));
    manager.MonitorAction.Subscribe(rin::com::cpp_binding::Event_cache_update_policy::last_n, 10);
    manager.MonitorAction.SetReceiveHandler([&] { actions.Raise(); });
    // Events only reach subscribers whose subscription stands: send until a first action arrives.
    for (int attempt = 0; attempt < 200 && actions.Count() == 0; ++attempt) {
        // Sends 0 so that these actions cannot be mistaken for the 1 sent from InitMonitor.
        monitor.MonitorAction.Send(0);
        actions.WaitFor(1, std::chrono::milliseconds(50));
    }
    ASSERT_GT(actions.Count(), 0);
    auto reply = manager.InitMonitor(rin::dm::types::InitMonitorReasonType{3});
    ASSERT_EQ(reply.wait_for(Latch::kBound), std::future_status::ready);
    EXPECT_NO_THROW(reply.get());
    // The hook adds the reasons up, so 3 also shows that it ran once; a second run would give 6.
    EXPECT_EQ(reasons.load(), 3);
    bool failedSeen = false;
    // The reply does not prove that the action is in the cache yet, so the cache is refreshed and
    // searched again after a further receive.
    for (int attempt = 0; attempt < 100 && !failedSeen; ++attempt) {
        manager.MonitorAction.Update();
        for (const auto& action : manager.MonitorAction.GetCachedSamples()) {
            failedSeen = failedSeen || *action == 1;
        }
        if (!failedSeen) {
            actions.WaitFor(actions.Count() + 1);
        }
    }
    EXPECT_TRUE(failedSeen);
}

}  // namespace
