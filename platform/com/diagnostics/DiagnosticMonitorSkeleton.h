/*
 * Connects a derived monitor class to its service: incoming InitMonitor calls go through a lambda
 * to the virtual function, and reports leave through the MonitorAction event. Both members work
 * over the provider of the skeleton base, which is constructed before them.
 */
#pragma once

#include "platform/com/binding/Method_call_processing_mode.h"
#include "platform/com/diagnostics/DiagnosticMonitor.h"
#include "platform/com/future/Future.h"
#include "platform/com/runtime/Instance_id.h"
#include "platform/com/skeleton/Skeleton.h"
#include "platform/com/skeleton/Skeleton_event.h"
#include "platform/com/skeleton/Skeleton_method.h"

namespace rin::dm::dem::skeleton {

// The system's side of one diagnostic monitor: answers the manager's InitMonitor and sends MonitorAction.
class DiagnosticMonitorSkeleton : public ara::com::internal::skeleton::Skeleton<DiagnosticMonitor> {
public:
    // Throws std::invalid_argument when the instance is not deployed.
    DiagnosticMonitorSkeleton(nuva::com::runtime::Instance_id instance,
                              rin::com::cpp_binding::Method_call_processing_mode mode)
        : Skeleton(std::move(instance), mode),
          MonitorAction(Provider()),
          m_initMonitor(Provider(), [this](types::InitMonitorReasonType reason) { return InitMonitor(reason); }) {}

    // Runs on the runtime's worker threads. In parallel mode calls can overlap, so an
    // implementation has to guard the state they share.
    virtual nuva::com::Future<void> InitMonitor(types::InitMonitorReasonType reason) = 0;

    ara::com::internal::skeleton::Skeleton_event<DiagnosticMonitor::MonitorAction> MonitorAction;

private:
    // Declared last, so it is destroyed before MonitorAction. Its lambda holds a plain this
    // pointer.
    ara::com::internal::skeleton::Skeleton_method<DiagnosticMonitor::InitMonitor> m_initMonitor;
};

}  // namespace rin::dm::dem::skeleton
