// Starts the real pnc-app binary on a fresh data folder and a fresh SoftHSM2
// token, talks to it with signals only, and reads what it logs.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/per/KeyValueStorage.h"
#include "platform/per/KvsType.h"
#include "tests/common/AppProcess.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::test::AppProcess;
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

// Sets environment variables for the test and the processes it starts, and
// puts the old values back.
class ScopedEnvironment {
public:
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pnc-app-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string CounterKey(int index) { return "ErrC" + std::to_string(index); }

const Strings kStartLines{
    "PNC version 1.14.14 STARTED",
    "[KVS] Persistency up and running!",
    "[KVS] Init",
    "MainComponentsManager::InitPhase_last: aux objects build result = true",
    "MainComponentsManager::InitComponentClientAndShutDown: SUCCEESFFULLY Init ComponentClient and ShutDown obj",
    "PnC Main - Main Components Manager Init and Run result: true",
};
const std::string kConfirmedOn = "[STM] PnC__TOLV1_Sys_Adaptive_01 confirmed state kOn (1) with kSuccess";
const std::string kConfirmedPrepSD = "[STM] PnC__TOLV1_Sys_Adaptive_01 confirmed state kPrepSD (2) with kSuccess";

TEST(PncAppProcess, StartsAnswersStateManagementStopsInOrderAndKeepsItsCounters) {
    pnc::provisioning::FreshToken token;
    TemporaryFolder data;
    ScopedEnvironment environment;
    environment.Set("PNC_DATA_DIR", data.Path());
    environment.Set("PNC_ETC_DIR", PNC_ETC_SOURCE_DIR);
    environment.Set("PNC_LOG_LEVEL", "info");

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

        app.Signal(run.stopSignal);
        const auto status = app.WaitForExit(kStopBound);
        ASSERT_TRUE(status.has_value()) << "no orderly exit within the bound";
        EXPECT_EQ(*status, 0);
        ASSERT_TRUE(app.WaitForLine(" STOPPED SUCCESSFULLY!"));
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

}  // namespace
