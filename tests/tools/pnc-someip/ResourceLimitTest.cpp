#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/transport/Message.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/ProcessUsage.h"
#include "tests/platform/com/Raw_peer.h"
#include "tests/platform/com/TestDeployment.h"
#include "tests/platform/com/TestSkeleton.h"
#include "tests/tools/pnc-someip/Tool_process.h"

namespace {

using namespace pnc::test_service;
using namespace std::chrono_literals;
using pnc::someip_tool_test::Tool_process;
using pnc::test::CpuTimeOf;
using rin::com::someip::Message;

const std::string kSchema = PNC_TEST_SCHEMA;
constexpr std::uint16_t kServiceId = 0x4301;

int ThreadsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string word; status >> word;) {
        if (word == "Threads:") {
            int threads = 0;
            status >> threads;
            return threads;
        }
    }
    return 0;
}

// Tasks (threads) of the user across the system: what RLIMIT_NPROC counts.
int TasksOfUser(uid_t uid) {
    int tasks = 0;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = proc != nullptr ? ::readdir(proc) : nullptr) {
        struct stat info {};
        const std::string path = std::string("/proc/") + entry->d_name;
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && ::stat(path.c_str(), &info) == 0 &&
            info.st_uid == uid) {
            tasks += ThreadsOf(std::stoi(entry->d_name));
        }
    }
    if (proc != nullptr) {
        ::closedir(proc);
    }
    return tasks;
}

std::vector<std::string> Serve(const std::vector<std::string>& before) {
    std::vector<std::string> arguments = before;
    for (const char* argument : {PNC_SOMEIP_TOOL, "--schema", kSchema.c_str(), "serve", "TestService", "--instance",
                                 "1", "--value", "records", "count=1", "--value", "status", "7"}) {
        arguments.emplace_back(argument);
    }
    return arguments;
}

// A status get on a raw connection of its own: whether it was answered.
bool AnsweredOnANewConnection() {
    Raw_peer peer(HandleOf("1").Deployment().endpoint);
    Message get;
    get.serviceId = kServiceId;
    get.methodId = TestService::status::Get::method_id;
    get.clientId = 0x77;
    get.sessionId = 1;
    return peer.Connected() && peer.Write(get.Encode()) && peer.Read().has_value();
}

class ResourceLimits : public testing::Test {
protected:
    void SetUp() override {
        m_endpoint = "tcp:127.0.0.1:" + std::to_string(Test_deployment::FreeTcpPort());
        Test_deployment::Write({Test_deployment::Service(TestService::service_name, "1", kServiceId, m_endpoint)});
    }

    std::string m_endpoint;
};

// Out of descriptors, the server pauses accepting instead of spinning on the
// connections that wait, and serves again once descriptors are free.
TEST_F(ResourceLimits, NoDescriptorLeftDoesNotSpinACore) {
    Tool_process server("prlimit", Serve({"--nofile=48"}));
    ASSERT_TRUE(server.WaitForLine("offered TestService 1"));
    // A connection's thread ends once before the descriptors run out: a sanitizer's check of the ending
    // thread's vtable probes memory through a pipe, which it could not open later and would then take the
    // thread's state for an invalid object; once passed, the check is remembered.
    const int idle = ThreadsOf(server.Pid());
    ASSERT_TRUE(AnsweredOnANewConnection());
    ASSERT_TRUE(pnc::test::Eventually([&] { return ThreadsOf(server.Pid()) == idle; }, 10s));
    std::vector<std::unique_ptr<Raw_peer>> held;
    for (int index = 0; index < 60; ++index) {
        held.push_back(std::make_unique<Raw_peer>(HandleOf("1").Deployment().endpoint));
    }
    std::this_thread::sleep_for(300ms);
    const auto before = CpuTimeOf(server.Pid());
    std::this_thread::sleep_for(2s);
    EXPECT_LT((CpuTimeOf(server.Pid()) - before).count(), 500) << "ms of CPU time in 2 s";
    held.clear();
    bool answered = false;
    for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
        answered = AnsweredOnANewConnection();
    }
    EXPECT_TRUE(answered);
    server.WriteLine("quit");
    EXPECT_EQ(server.Wait(), 0);
}

// A connection whose thread cannot start is refused; the server lives on and
// answers on the connections it has.
TEST_F(ResourceLimits, AConnectionWithoutAThreadIsRefusedAndTheServerGoesOn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the thread limit binds only a user of its own, and switching users needs root";
    }
    // A user of this test process's own runs the server and reads the deployment: the limit counts every
    // task of the user on the machine, so no other process may run as that user meanwhile (as processes of
    // another test run may run as nobody).
    const uid_t user = 200000 + static_cast<uid_t>(::getpid());
    const std::string asUser = std::to_string(user);
    const std::vector<std::string> switchUser{"setpriv", "--reuid=" + asUser, "--regid=" + asUser, "--clear-groups",
                                              "--"};
    ::chmod(Test_deployment::Root().c_str(), 0755);
    ::chmod((Test_deployment::Root() + "/etc").c_str(), 0755);
    int threadsServing = 0;
    {
        Tool_process server(switchUser.front(), Serve({switchUser.begin() + 1, switchUser.end()}));
        if (!server.WaitForLine("offered TestService 1")) {
            GTEST_SKIP() << "a user without a home cannot run the tool from this folder";
        }
        ASSERT_TRUE(AnsweredOnANewConnection());
        threadsServing = ThreadsOf(server.Pid());
        server.WriteLine("quit");
        server.Wait();
    }
    // Threads for two more connections, not for more.
    std::vector<std::string> limited{"--nproc=" + std::to_string(TasksOfUser(user) + threadsServing + 2)};
    limited.insert(limited.end(), switchUser.begin(), switchUser.end());
    Tool_process server("prlimit", Serve(limited));
    ASSERT_TRUE(server.WaitForLine("offered TestService 1"));
    Raw_peer first(HandleOf("1").Deployment().endpoint);
    Message get;
    get.serviceId = kServiceId;
    get.methodId = TestService::status::Get::method_id;
    get.sessionId = 1;
    ASSERT_TRUE(first.Write(get.Encode()));
    ASSERT_TRUE(first.Read().has_value());

    int refused = 0;
    std::vector<std::unique_ptr<Raw_peer>> more;
    for (int index = 0; index < 8; ++index) {
        more.push_back(std::make_unique<Raw_peer>(HandleOf("1").Deployment().endpoint));
        refused += more.back()->Write(get.Encode()) && more.back()->Read().has_value() ? 0 : 1;
    }
    EXPECT_GE(refused, 1) << "the thread limit did not bind";
    ++get.sessionId;
    ASSERT_TRUE(first.Write(get.Encode()));
    EXPECT_TRUE(first.Read().has_value()) << "the server no longer answers";
    EXPECT_EQ(::kill(server.Pid(), 0), 0) << "the server ended";
    server.Kill(SIGKILL);
}

}  // namespace
