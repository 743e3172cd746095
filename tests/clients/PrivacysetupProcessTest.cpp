// The real pnc-app beside a privacy-setup peer that lists 2,000 groups, with
// a descriptor limit far below one socket per group.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/clients/HostilePrivacysetupPeer.h"
#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/ReadFile.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-privacysetup/PrivacysetupPeer.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::someip_tool_test::Tool_process;

constexpr std::size_t kGroups = 2000;
// What the followed groups and the service list may add, a thread and a
// socket each, and a few that the process opens and closes as it works.
constexpr std::size_t kFollowed = 64 + 1 + 8;

// The entries of a folder of /proc.
std::size_t Entries(const std::string& folder) {
    std::size_t count = 0;
    if (DIR* entries = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(entries)) {
            count += entry->d_name[0] != '.';
        }
        ::closedir(entries);
    }
    return count;
}

// The descriptor limit of the processes started while it lives.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t most) {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = most;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit m_saved{};
};

TEST(PrivacysetupProcess, APeerOfManyGroupsTakesFewThreadsAndSocketsAndPlugAndChargeAuthKeepsAnswering) {
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    std::unique_ptr<pnc::test::AppProcess> app;
    {
        const DescriptorLimit limit(256);
        app = std::make_unique<pnc::test::AppProcess>();
    }
    ASSERT_TRUE(app->WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
    const std::string proc = "/proc/" + std::to_string(app->Pid());
    const std::size_t threads = Entries(proc + "/task");
    const std::size_t descriptors = Entries(proc + "/fd");

    // Room for more event streams than are followed.
    auto settings = nlohmann::json::parse(pnc::test::ReadFile(folders.etc.Path() + "/pnc-privacysetup_conf.json"));
    settings["threads"] = 80;
    settings["maxConnections"] = 200;
    settings["maxSubscriptions"] = 79;
    folders.etc.Write("pnc-privacysetup_conf.json", settings.dump());
    pnc::privacysetup_peer::PrivacysetupPeer peer(true);
    for (std::size_t group = 1; group < kGroups; ++group) {
        peer.AddGroup();
    }
    peer.Start();
    EXPECT_TRUE(app->WaitForLine("CServicePrivacysetupProxyWrapper::SubscribePrivacysetupPrivacyGroups Subscribed "
                                 "SUCCESSFULLY!",
                                 1, 60s));
    EXPECT_EQ(app->Count("1936 privacy groups beyond the first 64 are not followed"), 1u);
    EXPECT_LE(Entries(proc + "/task"), threads + kFollowed);
    EXPECT_LE(Entries(proc + "/fd"), descriptors + kFollowed);

    std::vector<std::string> lines;
    EXPECT_EQ(Tool_process::Run({"get", "PlugAndChargeAuth", "availabilities"}, lines), 0);
    EXPECT_EQ(app->StopOnSignal(SIGTERM, 10s), 0) << app->StopLines();
}

// The privacy-setup client with a header cap far beyond its default: a peer
// whose group's event stream carries a field longer than Beast's fields hold
// (65,533 bytes) within that cap ends nothing. The stream is read and opened
// again each time the peer ends it, and the process stops cleanly.
TEST(PrivacysetupProcess, AStreamWithAFieldOfSeventyThousandBytesEndsNothing) {
    using pnc::test::HostilePrivacysetupPeer;
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    std::atomic<int> streams{0};
    HostilePrivacysetupPeer peer(
        HostilePrivacysetupPeer::ListTheGroup,
        [&](HostilePrivacysetupPeer::Writer& writer) {
            ++streams;
            return writer.Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nX-Long: " +
                               std::string(70000, 'v') + "\r\nTransfer-Encoding: chunked\r\n\r\n");
        });
    folders.etc.Write("privacysetup_conf.json", R"({"registries": [")" + peer.Endpoint() +
                                                    R"("], "maxHeaderBytes": 131072, "reconnectIntervalMs": 100})");
    pnc::test::AppProcess app;
    ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
    EXPECT_TRUE(pnc::test::Eventually([&] { return streams >= 3 && peer.Written() >= 4; }, 60s))
        << "streams opened: " << streams;
    EXPECT_EQ(app.StopOnSignal(SIGTERM, 10s), std::optional<int>(0)) << app.StopLines();
}

}  // namespace
