// The PnC application process: brings up the platform services, lets the
// component manager build and start every component, idles until SIGINT,
// SIGABRT, SIGTERM or SIGHUP, and takes everything down in a fixed order.
// A second process on the same data folder or the same token folder ends at
// once with status 1, a start that failed with status 1 after the stop.
// `pnc-app --help` shows the usage.
#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "app/MainComponentsManager.h"
#include "app/Persistence.h"
#include "app/PHMAliveMonitoring.h"
#include "app/SleepResumingAfterSignals.h"
#include "app/StopRequest.h"
#include "app/pnc-app/TokenFolderClaim.h"
#include "diagnostics/DiagInterfaceImpl.h"
#include "platform/com/runtime/Component_singleton.h"
#include "platform/exec/ApplicationClient.h"
#include "platform/log/Logging.h"
#include "platform/settings/Settings.h"
#include "platform/settings/UsageHint.h"

namespace {

const std::string kApplicationId{"PNC"};
const std::string kVersion{"1.14.14"};
constexpr std::chrono::milliseconds kIdleSlice{250};

const char* const kUsage =
    "usage: pnc-app\n"
    "       pnc-app --help\n"
    "  runs the PnC credential service until SIGINT, SIGTERM, SIGABRT or SIGHUP; every setting is\n"
    "  an environment variable:\n"
    "  PNC_DATA_DIR          key-value files (/var/lib/pnc)\n"
    "  PNC_ETC_DIR           JSON configuration of the REST servers and clients, the SOME/IP\n"
    "                        deployment (/opt/PnC__TOLV1_Sys_Adaptive_01/etc/)\n"
    "  PNC_RUNTIME_DIR       local sockets ($PNC_DATA_DIR/run)\n"
    "  PNC_PKCS11_MODULE     the token's PKCS#11 library (/usr/lib/softhsm/libsofthsm2.so)\n"
    "  SOFTHSM2_CONF         the SoftHSM2 configuration that names the token folder (SoftHSM2's own)\n"
    "  PNC_TOKEN_LABEL       which token to use (the first initialised token)\n"
    "  PNC_TOKEN_PIN_FILE    the user PIN, a file of mode 0600 (preferred); PNC_TOKEN_PIN: the PIN\n"
    "  PNC_REST_SECRET_FILE  the file (mode 0600) of the secret that REST clients present as\n"
    "                        \"Authorization: Bearer <secret>\" (none: every request is answered 401)\n"
    "  PNC_ECU_ID_FILE       the ECU identifier (/data/tamsk_ids/morva_string.bin)\n"
    "  PNC_FAILED_ELEMENTS_KEPT  elements of failed creations kept per resource, 0 to 1000 (5)\n"
    "  PNC_LOG_LEVEL         error, warn, info or debug (info)\n"
#ifdef PNC_FAULT_POINTS
    "  PNC_TEST_EXIT_AFTER_WRITE  test setting: end with status 86 after that token or key-value write\n"
    "  PNC_TEST_EXIT_AFTER_RECOVERY_WRITE  test setting: the same for the writes of the recovery at start\n"
    "  PNC_TEST_FAIL_FOLDER_SYNC  test setting: 1 counts each sync of the data folder as failed\n"
    "  PNC_TEST_SLOW_STORE_SYNC  test setting: milliseconds each write of the key-value store takes\n"
    "                        longer as it syncs\n"
    "  PNC_TEST_FAIL_TOKEN_SYNC  test setting: 1 counts each sync of the token's file system as failed\n"
    "  PNC_TEST_REFUSE_TOKEN_REMOVAL  test setting: the token refuses that removal of an object\n"
    "  PNC_TEST_FAIL_STORE_REMOVAL  test setting: 1 fails each removal of a key-value entry\n"
    "  PNC_TEST_LOSE_UNSYNCED_OBJECTS  test setting: 1 empties, at a test end after a write, the token\n"
    "                        object files made since the last sync of the token\n"
    "  PNC_TEST_FAIL_ACCEPT  test setting: error names (ENOBUFS,EMFILE,...) the first accepts of the\n"
    "                        REST servers fail with, one each in turn\n"
#endif
    "Exit status: 0 stopped in order, 1 the start failed or another process runs on the data\n"
    "folder or the token folder, 2 usage error.\n";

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

// A start that failed never ran: it stops in order and ends with status 1, so
// that whoever started the process sees it failed.
int FailedStart(const std::string& cause) {
    MainLogger().LogError() << "PnC Main: the start failed: " << cause;
    return 1;
}

int StartThatThrew(const std::string& cause) {
    MainLogger().LogInfo() << "PnC Main exception when trying to init and run the resources!";
    return FailedStart(cause);
}

}  // namespace

int main(int argc, char** argv) {
    const auto isHelp = [](const std::string& argument) { return argument == "--help" || argument == "-h"; };
    if (argc == 2 && isHelp(argv[1])) {
        std::cout << kUsage;
        return 0;
    }
    if (argc > 1) {
        // The service takes no argument, and --help only alone.
        pnc::platform::UsageHint::Write(std::cerr, "pnc-app",
                                        "unexpected argument \"" + std::string(argv[isHelp(argv[1]) ? 2 : 1]) + "\"");
        return pnc::platform::UsageHint::kStatus;
    }
    // A peer or a log reader that goes away is an error of that write, never the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Each later line of a missing data folder names a file or folder in it; the first names the setting.
    if (std::error_code error; !std::filesystem::is_directory(pnc::platform::Settings::DataDir(), error)) {
        MainLogger().LogError() << "PnC Main: the data folder " << pnc::platform::Settings::DataDir()
                                << " (PNC_DATA_DIR) does not exist; make it or set PNC_DATA_DIR to one that does";
    }
    if (std::string reason; pnc::pnc_service::pnc_service_persistence::Persistence::StorageInUseElsewhere(reason)) {
        MainLogger().LogError() << "PnC Main: " << reason << ": another process runs on this data folder; not starting";
        return 1;
    }
    // Held until the process ends, past the static objects made after it that may still have the token open.
    static pnc::TokenFolderClaim tokenFolder;
    if (std::string reason; !tokenFolder.Take(reason)) {
        MainLogger().LogError() << "PnC Main: " << reason << ": another process runs on this token; not starting";
        return 1;
    }
    // scripts/run sets the PIN file, so a PIN given beside it would be ignored unseen.
    if (const std::string pinChoice = pnc::platform::Settings::TokenPinChoice(); !pinChoice.empty()) {
        MainLogger().LogInfo() << "PnC Main: " << pinChoice;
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
        if (started) {
            healthMonitoring->SetHealthMode_MAIN();
            while (!pnc::StopRequest::IsRaised()) {
                pnc::StopRequest::WaitFor(kIdleSlice);
            }
        } else {
            // A component that did not start leaves those after it unstarted too: nothing would serve.
            exitStatus = FailedStart("not every component started; the error lines before say which and why");
        }
    } catch (const std::exception& error) {
        exitStatus = StartThatThrew(error.what());
    } catch (...) {
        exitStatus = StartThatThrew("unknown exception");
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
