// Starts the real pnc-app binary on a fresh data folder and a fresh SoftHSM2
// token, talks to it with signals only, and reads what it logs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/per/KeyValueStorage.h"
#include "platform/per/KvsType.h"
#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/PinFile.h"
#include "tests/common/ReadFile.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::test::AppFolders;
using pnc::test::AppProcess;
using pnc::test::ReadFile;
using pnc::test::WritePinFile;
using pnc::test::WrongPin;
using pnc::someip_tool_test::Tool_process;
using Strings = std::vector<std::string>;

constexpr auto kStopBound = 2s;

// Index of the first line that contains `fragment`; lines.size() when none does.
std::size_t FirstLineWith(const Strings& lines, const std::string& fragment) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(fragment) != std::string::npos) {
            return i;
        }
    }
    return lines.size();
}

void ExpectInOrder(const Strings& lines, const Strings& fragments) {
    std::size_t previous = 0;
    for (const auto& fragment : fragments) {
        const std::size_t at = FirstLineWith(lines, fragment);
        ASSERT_LT(at, lines.size()) << "missing: " << fragment;
        EXPECT_GE(at, previous) << "out of order: " << fragment;
        previous = at;
    }
}

std::string CounterKey(int index) { return "ErrC" + std::to_string(index); }

const Strings kStartLines{
    "PNC version 1.14.14 STARTED",
    "[KVS] Persistency up and running!",
    "[KVS] Init",
    "MainComponentsManager::InitPhase_last: aux objects build result = true",
    "MainComponentsManager::InitComponentClientAndShutDown: SUCCEESFFULLY Init ComponentClient and ShutDown obj",
    "PnC Main - Main Components Manager Init and Run result: true",
};
const char* const kAuthenticTime = "m0=1,year=2026,month=6,day=1,hour=12,minute=0,second=0,m9=4";
const std::string kConfirmedOn = "[STM] PnC__TOLV1_Sys_Adaptive_01 confirmed state kOn (1) with kSuccess";
const std::string kConfirmedPrepSD = "[STM] PnC__TOLV1_Sys_Adaptive_01 confirmed state kPrepSD (2) with kSuccess";

TEST(PncAppProcess, StartsAnswersStateManagementStopsInOrderAndKeepsItsCounters) {
    pnc::provisioning::FreshToken token;
    AppFolders folders;

    struct Run {
        const char* name;
        int stopSignal;
        bool announcesStates;
    };
    const std::vector<Run> runs = {
        {"first run, state changes, SIGTERM", SIGTERM, true},
        {"second run, SIGINT", SIGINT, false},
        {"third run, SIGABRT", SIGABRT, false},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        AppProcess app;
        ASSERT_TRUE(app.WaitForLine(kStartLines.back()));
        ExpectInOrder(app.Lines(), kStartLines);
        const Strings started = app.Lines();
        EXPECT_EQ(FirstLineWith(started, "actions visitor not part of this build"), started.size());
        EXPECT_LT(FirstLineWith(started, "CStateMachineAuthenticationBase::ResetAuthenticationStateMachine() call"),
                  started.size());
        EXPECT_EQ(FirstLineWith(started, "element type 3 not part of this build"), started.size());

        if (run.announcesStates) {
            // The announcements of the client's start come first.
            ASSERT_TRUE(app.WaitForLine(kConfirmedOn));
            app.Signal(SIGUSR1);
            EXPECT_TRUE(app.WaitForLine(kConfirmedPrepSD));
            app.Signal(SIGUSR2);
            EXPECT_TRUE(app.WaitForLine(kConfirmedOn, 2));
        }

        const auto status = app.StopOnSignal(run.stopSignal, kStopBound);
        ASSERT_TRUE(status.has_value()) << "no orderly exit within the bound\n" << app.StopLines();
        EXPECT_EQ(*status, 0);
        ExpectInOrder(app.Lines(), {kStartLines.back(), "PNC version 1.14.14 Stopping ...",
                                    "PNC version 1.14.14 STOPPED SUCCESSFULLY!"});

        ara::per::KeyValueStorage store("Key_Value_Port");
        for (int index = 0; index <= 38; ++index) {
            EXPECT_TRUE(store.HasKey(CounterKey(index))) << CounterKey(index);
        }
        if (&run == &runs.front()) {
            for (int index = 0; index <= 38; ++index) {
                EXPECT_EQ(store.GetValue(CounterKey(index)).GetUInt(), 0u);
            }
            // A counter that has counted must survive the next start's seeding.
            store.SetValue(CounterKey(7), ara::per::KvsType(std::uint16_t{5}));
        } else {
            EXPECT_EQ(store.GetValue(CounterKey(7)).GetUInt(), 5u);
        }
    }
}

// A process started on the same data folder would fight the first one for
// the store, the token and the sockets: it ends at once, before any socket,
// naming the first.
TEST(PncAppProcess, ASecondProcessOnTheSameDataFolderEndsWithStatus1) {
    pnc::provisioning::FreshToken token;
    AppFolders folders;
    AppProcess first;
    ASSERT_TRUE(first.WaitForLine(kStartLines.back()));

    AppProcess second;
    const auto status = second.WaitForExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    second.WaitForClosedOutput();
    const Strings lines = second.Lines();
    EXPECT_LT(FirstLineWith(lines, " MAIN error PnC Main: the storage " + folders.data.Path().string() +
                                       "/Key_Value_Port.json is in use by process " + std::to_string(first.Pid()) +
                                       ": another process runs on this data folder; not starting"),
              lines.size());
    EXPECT_EQ(FirstLineWith(lines, "STARTED"), lines.size());
    EXPECT_EQ(FirstLineWith(lines, "offered"), lines.size());

    // The first one's long-lived threads of the frame, the platform layers and the components say who
    // they are.
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(first.Pid()) + "/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    for (const char* name : {"pnc-phm-alive", "pnc-state-sig", "pnc-someip-acc", "pnc-someip-tmr", "pnc-diag",
                             "pnc-validity", "pnc-atime-mon", "pnc-privacy-up", "pnc-privacy-wd", "pnc-http-accept"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }

    EXPECT_EQ(first.StopOnSignal(SIGTERM, kStopBound), std::optional<int>(0)) << first.StopLines();
}

// A corrupt store still runs, without storage, and says so at error level.
TEST(PncAppProcess, AStoreThatCannotBeReadIsAnErrorButTheProcessRuns) {
    pnc::provisioning::FreshToken token;
    AppFolders folders;
    std::ofstream(folders.data.Path() / "Key_Value_Port.json") << "{ not a store";
    AppProcess app;
    ASSERT_TRUE(app.WaitForLine(kStartLines.back()));
    EXPECT_EQ(app.Count(" KVSD error [KVS] Persistency not available (PhysicalStorage - "), 1u);
    EXPECT_EQ(app.StopOnSignal(SIGTERM, kStopBound), std::optional<int>(0)) << app.StopLines();
}

// A start that throws (no SOME/IP deployment where PNC_ETC_DIR points) or
// whose components do not all start (a runtime folder that is a file, or
// that cannot be made since the data folder is missing) stops in order, says
// why at error level and ends with status 1, so that whoever started the
// process sees that it did not run. A missing data folder stays missing:
// nothing is made in it, not even the runtime folder of the sockets that lies
// in it by default.
TEST(PncAppProcess, AStartThatFailsSaysWhyAndEndsWithStatus1) {
    pnc::provisioning::FreshToken token;
    AppFolders folders;
    const auto emptyEtc = folders.data.Path() / "etc";
    std::filesystem::create_directory(emptyEtc);
    const auto runtimeFile = folders.data.Path() / "run-file";
    std::ofstream(runtimeFile) << "no folder";
    const auto missingData = folders.data.Path() / "absent";
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> settings;  // empty value: unset
        Strings lines;                                              // in this order
        std::string firstError;                                     // of the first error line; empty: any
    };
    const std::string failed = " MAIN error PnC Main: the start failed: ";
    const std::string notEvery = failed + "not every component started";
    const Case cases[] = {
        {"no SOME/IP deployment",
         {{"PNC_ETC_DIR", emptyEtc}},
         {" MAIN info PnC Main exception when trying to init and run the resources!",
          failed + "SOME/IP deployment " + (emptyEtc / "someip_deployment.json").string()},
         ""},
        {"runtime folder is a file",
         {{"PNC_RUNTIME_DIR", runtimeFile}},
         {"Main Components Manager Init and Run result: false", notEvery},
         ""},
        {"missing data folder",
         {{"PNC_DATA_DIR", missingData}, {"PNC_RUNTIME_DIR", ""}},
         {" KVSD error [KVS] No storage file available (StorageLocation - ",
          "Main Components Manager Init and Run result: false", notEvery},
         " MAIN error PnC Main: the data folder " + missingData.string() +
             " (PNC_DATA_DIR) does not exist; make it or set PNC_DATA_DIR to one that does"},
    };
    const auto set = [](const char* name, const std::string& value) {
        if (value.empty()) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value.c_str(), 1);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<const char*, std::string>> outer;
        for (const auto& [name, value] : c.settings) {
            const char* was = std::getenv(name);
            outer.emplace_back(name, was != nullptr ? was : "");
            set(name, value);
        }
        {
            AppProcess app;
            EXPECT_EQ(app.WaitForExit(AppProcess::kStartBound), std::optional<int>(1));
            app.WaitForClosedOutput();
            Strings expected = c.lines;
            expected.push_back("PNC version 1.14.14 STOPPED SUCCESSFULLY!");
            ExpectInOrder(app.Lines(), expected);
            EXPECT_EQ(app.Count(failed), 1u);
            if (!c.firstError.empty()) {
                const Strings lines = app.Lines();
                const std::size_t first = FirstLineWith(lines, " error ");
                ASSERT_LT(first, lines.size());
                EXPECT_NE(lines[first].find(c.firstError), std::string::npos) << lines[first];
            }
        }
        for (const auto& [name, value] : outer) {
            set(name, value);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(missingData));
}

const std::string kTokenError = " 2RYP error Build_tee_connection: ";

// A wrong PIN, no PIN, a missing token, a missing or unloadable module: one
// error line at the start names the setting to change; the process runs on
// and every use of the token fails as without one.
TEST(PncAppProcess, ATokenSettingThatDoesNotWorkIsOneErrorLineNamingIt) {
    pnc::provisioning::FreshToken token;
    AppFolders folders;
    const auto wrongPin = folders.data.Path() / "wrong-pin";
    WritePinFile(wrongPin, WrongPin(token.Pin()));
    const auto notAModule = folders.data.Path() / "not-a-module.so";
    std::ofstream(notAModule) << "not a library";
    struct Case {
        const char* name;
        const char* variable;
        std::string value;
        std::string setting;
    };
    const std::string pinSettings = "PNC_TOKEN_PIN_FILE/PNC_TOKEN_PIN";
    const Case cases[] = {
        {"wrong PIN", "PNC_TOKEN_PIN_FILE", wrongPin, pinSettings},
        {"no PIN", "PNC_TOKEN_PIN_FILE", "", pinSettings},
        {"missing token", "PNC_TOKEN_LABEL", "absent", "PNC_TOKEN_LABEL"},
        {"missing SoftHSM2 configuration", "SOFTHSM2_CONF", (folders.data.Path() / "absent.conf").string(),
         "SOFTHSM2_CONF"},
        {"missing module", "PNC_PKCS11_MODULE", "/nonexistent/libmodule.so", "PNC_PKCS11_MODULE"},
        {"unloadable module", "PNC_PKCS11_MODULE", notAModule, "PNC_PKCS11_MODULE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv(c.variable, c.value.c_str(), 1);
        AppProcess app;
        ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result: "));
        EXPECT_EQ(app.StopOnSignal(SIGTERM, kStopBound), std::optional<int>(0)) << app.StopLines();
        const Strings lines = app.Lines();
        const std::size_t error = FirstLineWith(lines, kTokenError);
        ASSERT_LT(error, lines.size());
        EXPECT_NE(lines[error].find("; check " + c.setting), std::string::npos) << lines[error];
        EXPECT_EQ(app.Count("Build_tee_connection: "), 1u) << "the cause is said once, at error level";
        EXPECT_GT(app.Count("Build_tee_connection FAILED"), 1u) << "every use fails as without a token";
        ::setenv("PNC_TOKEN_PIN_FILE", token.PinFile().c_str(), 1);
        ::setenv("PNC_TOKEN_LABEL", pnc::provisioning::Provisioner::kTokenLabel.c_str(), 1);
        ::setenv("SOFTHSM2_CONF", token.ConfigFile().c_str(), 1);
        ::unsetenv("PNC_PKCS11_MODULE");
    }
}

// scripts/run sets PNC_TOKEN_PIN_FILE: a PNC_TOKEN_PIN given beside it is not
// used, and one info line says which one is.
TEST(PncAppProcess, APinBesideAPinFileIsOneInfoLineNamingTheOneUsed) {
    pnc::provisioning::FreshToken token;
    AppFolders folders;
    ::setenv("PNC_TOKEN_PIN", WrongPin(token.Pin()).c_str(), 1);
    AppProcess app;
    ASSERT_TRUE(app.WaitForLine(kStartLines.back()));
    EXPECT_EQ(app.Count(" MAIN info PnC Main: the token PIN is read from PNC_TOKEN_PIN_FILE " + token.PinFile() +
                        "; PNC_TOKEN_PIN is set too and not used"),
              1u);
    EXPECT_EQ(app.Count(kTokenError), 0u) << "the file's PIN opened the token";
    EXPECT_EQ(app.StopOnSignal(SIGTERM, kStopBound), std::optional<int>(0)) << app.StopLines();
    ::unsetenv("PNC_TOKEN_PIN");
}

// A FIFO or a device where the start reads a file would hold the start in
// open (no signal ended it) or read without end: each is refused at once with
// one error line naming the file and its setting, as a missing file is, and
// the process runs on as without that file and stops in order.
TEST(PncAppProcess, AFileThatIsNoRegularFileIsOneErrorLineAndTheProcessStopsInOrder) {
    pnc::provisioning::FreshToken token;
    AppFolders folders;
    const auto fifo = folders.data.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto fifoData = folders.data.Path() / "fifo-data";
    std::filesystem::create_directory(fifoData);
    const auto fifoStore = fifoData / "Key_Value_Port.json";
    ASSERT_EQ(::mkfifo(fifoStore.c_str(), 0600), 0);
    const std::string secretOutcome = " answers every request 401: REST client secret file ";
    struct Case {
        const char* name;
        const char* variable;
        std::string value;
        Strings lines;  // each once, at error level
    };
    const Case cases[] = {
        {"FIFO as the store", "PNC_DATA_DIR", fifoData,
         {" KVSD error [KVS] Persistency not available (PhysicalStorage - " + fifoStore.string() +
          " is not a storage file (too large or not a file); left untouched)."}},
        {"FIFO as the PIN file", "PNC_TOKEN_PIN_FILE", fifo,
         {kTokenError + "PIN file " + fifo.string() + " is no regular file; check PNC_TOKEN_PIN_FILE/PNC_TOKEN_PIN"}},
        {"FIFO as the secret file", "PNC_REST_SECRET_FILE", fifo,
         {" error Zorn server pnc_zorn" + secretOutcome + fifo.string() + " (PNC_REST_SECRET_FILE) is no regular file",
          " error Zorn server cdn" + secretOutcome + fifo.string() + " (PNC_REST_SECRET_FILE) is no regular file"}},
        {"device as the secret file", "PNC_REST_SECRET_FILE", "/dev/zero",
         {" error Zorn server pnc_zorn" + secretOutcome + "/dev/zero (PNC_REST_SECRET_FILE) is no regular file",
          " error Zorn server cdn" + secretOutcome + "/dev/zero (PNC_REST_SECRET_FILE) is no regular file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* outer = std::getenv(c.variable);
        const std::string kept = outer != nullptr ? outer : "";
        ::setenv(c.variable, c.value.c_str(), 1);
        {
            AppProcess app;
            ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result: "));
            EXPECT_EQ(app.StopOnSignal(SIGTERM, kStopBound), std::optional<int>(0)) << app.StopLines();
            for (const auto& line : c.lines) {
                EXPECT_EQ(app.Count(line), 1u) << line;
            }
        }
        ::setenv(c.variable, kept.c_str(), 1);
    }
}

// Every login with a refused PIN counts against the token's retry counter, and
// a real token locks when it runs out: after one refusal the process logs in
// no more, not even once its PIN file holds the right PIN, until it restarts.
TEST(PncAppProcess, AfterTheTokenRefusedThePinTheProcessLogsInOnlyAfterARestart) {
    pnc::provisioning::FreshToken token;
    AppFolders folders;
    const auto pinFile = folders.data.Path() / "pin";
    WritePinFile(pinFile, WrongPin(token.Pin()));
    ::setenv("PNC_TOKEN_PIN_FILE", pinFile.c_str(), 1);
    const std::string validityRefused =
        "CCH_ImplApiBotanNUVA_Certificates::CheckCertificatesValiditiesEnv FAILED because of some issue with the TEE "
        "connection!";
    const std::string tokenRead = "GetLablesForAllInstalledObjects TEE contain (without orta) in TOTAL";
    {
        AppProcess app;
        ASSERT_TRUE(app.WaitForLine(kStartLines.back()));
        const std::size_t refusedAtStart = app.Count(validityRefused);
        ASSERT_GT(refusedAtStart, 0u);
        WritePinFile(pinFile, token.Pin());
        // Authentic time makes every credential group read the token again.
        Tool_process authenticTime({"serve", "AuthenticTime", "--value", "times", kAuthenticTime});
        ASSERT_TRUE(authenticTime.WaitForLine("offered AuthenticTime 1"));
        ASSERT_TRUE(app.WaitForLine("AuthentictimeMonitor::TriggerCheckForCrtValidity sent ev"));
        EXPECT_GT(app.Count(validityRefused), refusedAtStart);
        EXPECT_EQ(app.Count(tokenRead), 0u) << "logged in again";
        EXPECT_EQ(app.Count(kTokenError), 1u);
        EXPECT_EQ(app.StopOnSignal(SIGTERM, kStopBound), std::optional<int>(0)) << app.StopLines();
    }
    AppProcess restarted;
    ASSERT_TRUE(restarted.WaitForLine(kStartLines.back()));
    EXPECT_GT(restarted.Count(tokenRead), 0u);
    EXPECT_EQ(restarted.Count(kTokenError), 0u);
    EXPECT_EQ(restarted.StopOnSignal(SIGTERM, kStopBound), std::optional<int>(0)) << restarted.StopLines();
}

// `pnc-app 2>&1 | head -1`: the reader of the log goes away after one line;
// the process goes on, and stops in order (its store synced) on SIGHUP.
TEST(PncAppProcess, AClosedLogReaderAndAHangUpEndNothingButInOrder) {
    pnc::provisioning::FreshToken token;
    AppFolders folders;
    AppProcess app(1);
    ASSERT_TRUE(app.WaitForClosedOutput());
    // Start-up goes on writing log lines into the closed pipe; it has ended once every counter is stored.
    const auto storeHolds = [&](const std::string& key) {
        return ReadFile(folders.data.Path() / "Key_Value_Port.json").find("\"" + key + "\"") != std::string::npos;
    };
    pnc::test::Eventually([&] { return storeHolds(CounterKey(38)); }, AppProcess::kStartBound);
    ASSERT_TRUE(storeHolds(CounterKey(38)));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(::kill(app.Pid(), 0), 0) << "the process ended when its log reader went away";
    // Nobody reads the stop's lines: the exit, whose status tells the stop was in order, is waited for as the
    // other cases wait for it after the stop's line.
    app.Signal(SIGHUP);
    EXPECT_EQ(app.WaitForExit(AppProcess::kStartBound), std::optional<int>(0)) << "no orderly stop on SIGHUP";
}

}  // namespace
