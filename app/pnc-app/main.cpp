// The PnC application process: brings up the platform services, lets the
// component manager build and start every component, idles until SIGINT,
// SIGABRT, SIGTERM or SIGHUP, and takes everything down in a fixed order.
// A second process on the same data folder ends at once with status 1, a start
// that failed with status 1 after the stop.
#include <chrono>
#include <csignal>
#include <exception>
#include <memory>
#include <string>

#include "app/MainComponentsManager.h"
#include "app/Persistence.h"
#include "app/PHMAliveMonitoring.h"
#include "app/SleepResumingAfterSignals.h"
#include "app/StopRequest.h"
#include "diagnostics/DiagInterfaceImpl.h"
#include "platform/com/runtime/Component_singleton.h"
#include "platform/exec/ApplicationClient.h"
#include "platform/log/Logging.h"

namespace {

const std::string kApplicationId{"PNC"};
const std::string kVersion{"1.14.14"};
constexpr std::chrono::milliseconds kIdleSlice{250};

extern "C" void RequestStop(int /*signal*/) { pnc::StopRequest::Raise(); }

ara::log::Logger& MainLogger() { return ara::log::CreateLogger("MAIN", "PnC main"); }

void LogLifecycle(const std::string& what) {
    MainLogger().LogInfo() << kApplicationId << " version " << kVersion << what;
}

// One step of the stop: a failure is logged and the next step still runs.
template <typename Step>
void StopStep(Step step) {
    try {
        step();
    } catch (...) {
        MainLogger().LogInfo() << "PnC Main exception when trying to stop and release the resources!";
    }
}

// A start that threw never ran: it stops in order and ends with status 1, so
// that whoever started the process sees it failed.
int FailedStart(const std::string& cause) {
    MainLogger().LogInfo() << "PnC Main exception when trying to init and run the resources!";
    MainLogger().LogError() << "PnC Main: the start failed: " << cause;
    return 1;
}

}  // namespace

int main() {
    // A peer or a log reader that goes away is an error of that write, never the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (std::string reason; pnc::pnc_service::pnc_service_persistence::Persistence::StorageInUseElsewhere(reason)) {
        MainLogger().LogError() << "PnC Main: " << reason << ": another process runs on this data folder; not starting";
        return 1;
    }
    auto healthMonitoring = std::make_shared<pnc::PHMAliveMonitoring>();
    auto manager = std::make_shared<pnc::MainComponentsManager>();
    std::signal(SIGINT, RequestStop);
    std::signal(SIGABRT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    // A closed terminal stops the process in order, as SIGTERM does.
    std::signal(SIGHUP, RequestStop);
    std::unique_ptr<ara::exec::ApplicationClient> executionClient;
    std::unique_ptr<rin::com::runtime::Component_singleton> middlewareRuntime;
    int exitStatus = 0;

    try {
        healthMonitoring->Init();
        executionClient = std::make_unique<ara::exec::ApplicationClient>();
        executionClient->ReportApplicationState(ara::exec::ApplicationState::kRunning);
        ara::log::InitLogging(kApplicationId, "PnC Application", ara::log::LogLevel::kInfo,
                              ara::log::LogMode::kRemote, "");
        LogLifecycle(" STARTED");
        middlewareRuntime = std::make_unique<rin::com::runtime::Component_singleton>();

        healthMonitoring->SetHealthMode_INIT();
        const bool started = manager->InitAllPhases() && manager->AllPhasesSucceeded();
        ara::log::DefaultLogger().LogInfo() << "PnC Main - Main Components Manager Init and Run result: "
                                            << started;
        healthMonitoring->SetHealthMode_MAIN();
        while (!pnc::StopRequest::IsRaised()) {
            pnc::StopRequest::WaitFor(kIdleSlice);
        }
    } catch (const std::exception& error) {
        exitStatus = FailedStart(error.what());
    } catch (...) {
        exitStatus = FailedStart("unknown exception");
    }

    LogLifecycle(" Stopping ...");
    StopStep([&] { healthMonitoring->SetHealthMode_SHUTDOWN(); });
    StopStep([&] { manager->StopResources(); });
    StopStep([&] { manager->EndAllStuffResources(); });
    StopStep([&] { manager->DestroyResources(); });
    StopStep([&] {
        if (executionClient) {
            executionClient->ReportApplicationState(ara::exec::ApplicationState::kTerminating);
        }
    });
    StopStep([&] { healthMonitoring->SetHealthMode_SHUTDOWN_END(); });
    StopStep([&] { healthMonitoring->StopPhmAliveThread(); });
    pnc::SleepResumingAfterSignals(kIdleSlice);
    LogLifecycle(" STOPPED SUCCESSFULLY!");
    // The published diagnostics go here, on the main thread, not during static destruction.
    StopStep([] { pnc::diag::DiagInterfaceImpl::ReleaseInstance(); });

    middlewareRuntime.reset();
    executionClient.reset();
    manager.reset();
    healthMonitoring.reset();
    return exitStatus;
}
