// The real pnc-app on a fresh token, its store's head caps at their least,
// default and largest values: a head of a client without the secret costs the
// process one copy of what came, many connections at once hold in address
// space what they sent rather than the caps, and once the clients are gone,
// with the secret or without, the process is back to the memory it had
// before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/zorn/common/rest/Uri.h"
#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/ProcessUsage.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/platform/zorn/support/RawHttpClient.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using zorn::test::RawHttpClient;

constexpr std::size_t kHeadMiB = 1024 * 1024;
// As many connections as the store keeps threads for.
constexpr std::size_t kConnections = 16;
// What the process may hold beyond what a step asks of it: its threads'
// buffers, a sanitizer's caches of each thread.
constexpr std::size_t kHeadSlack = 12 * kHeadMiB;
// Address space that the process may take meanwhile for other work: a
// thread that starts and ends keeps its stack of 8 MiB and its allocator
// arena of 64 MiB mapped.
constexpr std::size_t kAddressSlack = 128 * kHeadMiB;
// The heads that every connection sends at once are no larger, so that the
// step stays short under a sanitizer.
constexpr std::size_t kManyHeadsBytes = 4 * kHeadMiB;

constexpr char kRequestLine[] = "GET /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\n";

// A head of `bytes` bytes, most of it one field, with or without the secret,
// ended by its blank line or left open.
struct Head {
    Head(std::size_t bytes, bool ended, bool secret = false) : ended(ended) {
        const std::string start = std::string(kRequestLine) +
                                  (secret ? "Authorization: " + pnc::test::ClientAuthorization() + "\r\n" : "") +
                                  "X-Filler: ";
        const std::size_t end = ended ? 4 : 2;
        text = start + std::string(bytes - start.size() - end, 'v') + (ended ? "\r\n\r\n" : "\r\n");
    }

    std::string text;
    bool ended;
};

class HeadCapsMemoryProcess : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        const std::size_t cap = GetParam();
        m_folders.etc.Change("cdn_conf.json", [cap](nlohmann::json& settings) {
            settings.update({{"maxHeaderBytes", cap},
                             {"maxLineBytes", cap},
                             {"maxHeaderLines", 10000},
                             // Room for the largest heads of every connection to
                             // come whole on a loaded machine.
                             {"headTimeoutMs", 60000},
                             {"requestTimeoutMs", 60000},
                             {"readTimeoutMs", 60000}});
        });
        m_app = std::make_unique<pnc::test::AppProcess>();
        ASSERT_TRUE(m_app->WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
        m_port = ara::rest::Uri::Builder(m_app->ServedBase("cdn")).ToUri().GetPort();
        ASSERT_GT(m_port, 0);
    }

    // Sends each head on a connection of its own, all at once, and gives the
    // statuses the server answered to the ended ones (0 for none, and for
    // those left open, which leave once sent).
    std::vector<int> SendAtOnce(const std::vector<Head>& heads) const {
        std::vector<int> statuses(heads.size());
        std::vector<std::thread> clients;
        for (std::size_t index = 0; index < heads.size(); ++index) {
            clients.emplace_back([&, index] {
                RawHttpClient client(m_port);
                client.Send(heads[index].text);
                if (heads[index].ended) {
                    bool closed = false;
                    statuses[index] = RawHttpClient::Status(client.ReadUntilClosed(closed, 60s));
                }
            });
        }
        for (auto& client : clients) {
            client.join();
        }
        return statuses;
    }

    // The resident size once the process has settled after its last client.
    std::size_t SettledResidentBytes() const {
        std::this_thread::sleep_for(3s);
        return pnc::test::ResidentBytesOf(m_app->Pid());
    }

    pnc::provisioning::FreshToken m_token;
    // What the process frees is given back at once, so that its resident
    // size counts only what it holds.
    pnc::test::SanitizerQuarantine m_noQuarantine{0};
    pnc::test::AppFolders m_folders;
    std::unique_ptr<pnc::test::AppProcess> m_app;
    int m_port = 0;
};

TEST_P(HeadCapsMemoryProcess, HeadsCostWhatCameAndTheirMemoryGoesBackOnceTheClientsLeft) {
    const std::size_t cap = GetParam();
    const pid_t pid = m_app->Pid();
    // The connections' threads are there before anything is measured.
    for (const int status : SendAtOnce(std::vector<Head>(kConnections, Head(1000, true)))) {
        EXPECT_EQ(status, 401);
    }
    const std::size_t settled = SettledResidentBytes();

    {
        SCOPED_TRACE("one head of the cap: held once");
        const std::size_t before = pnc::test::ResidentBytesOf(pid);
        pnc::test::ResetPeakOf(pid);
        EXPECT_EQ(SendAtOnce({Head(cap - 64, true)}).front(), 401);
        const std::size_t peak = pnc::test::StatusBytesOf(pid, "VmHWM");
        EXPECT_LT(peak, before + cap * 5 / 4 + kHeadSlack / 2) << peak - before << " bytes more for a head of " << cap;
    }
    {
        SCOPED_TRACE("heads in two reads on every connection: room for what came, not for the cap");
        std::vector<std::unique_ptr<RawHttpClient>> clients;
        for (std::size_t index = 0; index < kConnections; ++index) {
            clients.push_back(std::make_unique<RawHttpClient>(m_port));
            ASSERT_TRUE(clients.back()->Send(kRequestLine));
        }
        // Each connection's first read has taken the request line.
        std::this_thread::sleep_for(1s);
        const std::size_t before = pnc::test::StatusBytesOf(pid, "VmSize");
        for (auto& client : clients) {
            ASSERT_TRUE(client->Send("Accept: application/json\r\n"));
        }
        std::this_thread::sleep_for(1s);
        const std::size_t after = pnc::test::StatusBytesOf(pid, "VmSize");
        EXPECT_LT(after, before + kAddressSlack) << (after - before) / kHeadMiB << " MiB more address space";
    }
    {
        SCOPED_TRACE("heads of the cap on every connection at once, with the secret or without, ended or not");
        const std::size_t bytes = std::min(cap - 128, kManyHeadsBytes);
        std::vector<Head> heads;
        for (std::size_t index = 0; index < kConnections; ++index) {
            heads.emplace_back(bytes, index % 2 == 0, index % 4 < 2);
        }
        const auto statuses = SendAtOnce(heads);
        for (std::size_t index = 0; index < kConnections; ++index) {
            EXPECT_EQ(statuses[index], !heads[index].ended ? 0 : index % 4 < 2 ? 200 : 401) << index;
        }
        std::size_t resident = 0;
        EXPECT_TRUE(pnc::test::Eventually(
            [&] {
                resident = pnc::test::ResidentBytesOf(pid);
                return resident < settled + kHeadSlack;
            },
            5s))
            << (resident - settled) / kHeadMiB << " MiB more than before, 5 s after the last client";
    }
    // The process serves on.
    RawHttpClient probe(m_port);
    probe.Send(Head(200, true).text);
    bool closed = false;
    EXPECT_EQ(RawHttpClient::Status(probe.ReadUntilClosed(closed)), 401);
}

INSTANTIATE_TEST_SUITE_P(LeastDefaultLargest, HeadCapsMemoryProcess,
                         ::testing::Values(std::size_t{16384}, std::size_t{65536}, std::size_t{16 * 1024 * 1024}),
                         [](const auto& info) { return "Cap" + std::to_string(info.param); });

}  // namespace
