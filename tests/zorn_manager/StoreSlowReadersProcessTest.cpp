// The real pnc-app on a fresh token: clients with the secret that ask the
// store for large objects and never read the answers cost the process no copy
// of the objects they hold up, and the store serves on once they are gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

constexpr std::size_t kMebibyte = 1024 * 1024;
// The largest upload the store takes (its maxBodyBytes).
constexpr std::size_t kObjectBytes = 4 * kMebibyte;
constexpr std::size_t kObjects = 5;
// The store's cap of open connections.
constexpr std::size_t kReaders = 64;

std::string Bytes(std::size_t size, std::size_t seed) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        bytes[index] = static_cast<char>(index * 131 + seed + index / 8191);
    }
    return bytes;
}

class StoreSlowReadersProcess : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<pnc::test::AppProcess>();
        ASSERT_TRUE(m_app->WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
        m_port = ara::rest::Uri::Builder(m_app->ServedBase("cdn")).ToUri().GetPort();
        ASSERT_GT(m_port, 0);
    }

    std::string Authorization() const { return "Authorization: " + pnc::test::ClientAuthorization() + "\r\n"; }

    // Uploads the bytes and gives the stored object's path.
    std::string Upload(const std::string& bytes) const {
        RawHttpClient client(m_port);
        client.Send("POST /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Authorization() +
                    "Content-Type: application/x-pnc\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(bytes.size()) + "\r\n\r\n" + bytes);
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(closed);
        EXPECT_EQ(RawHttpClient::Status(answer), 201) << answer;
        const std::size_t start = answer.find("/cdn/certificates/");
        return start == std::string::npos ? std::string() : answer.substr(start, answer.find("\r\n", start) - start);
    }

    std::string Download(const std::string& path, bool close) const {
        return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Authorization() +
               "Accept: application/x-pnc\r\n" + (close ? "Connection: close\r\n" : "") + "\r\n";
    }

    pnc::provisioning::FreshToken m_token;
    // What the process frees is given back at once, so that its resident
    // size counts only what it holds.
    pnc::test::SanitizerQuarantine m_noQuarantine{0};
    pnc::test::AppFolders m_folders;
    std::unique_ptr<pnc::test::AppProcess> m_app;
    int m_port = 0;
};

TEST_F(StoreSlowReadersProcess, ReadersThatNeverReadCostNoCopyOfTheObjects) {
    std::vector<std::string> paths;
    for (std::size_t index = 0; index < kObjects; ++index) {
        paths.push_back(Upload(Bytes(kObjectBytes, index)));
        ASSERT_FALSE(paths.back().empty());
    }
    std::string requests;
    for (const auto& path : paths) {
        requests += Download(path, false);
    }
    const pid_t pid = m_app->Pid();
    const std::size_t before = pnc::test::ResidentBytesOf(pid);
    pnc::test::ResetPeakOf(pid);
    {
        std::vector<std::unique_ptr<RawHttpClient>> readers;
        for (std::size_t index = 0; index < kReaders; ++index) {
            readers.push_back(std::make_unique<RawHttpClient>(m_port));
            ASSERT_TRUE(readers.back()->Connected());
            ASSERT_TRUE(readers.back()->Send(requests));
        }
        // Every reader holds up an answer once its first bytes came: a copy
        // of the object for it would have been made before.
        EXPECT_TRUE(pnc::test::Eventually(
            [&] {
                return std::all_of(readers.begin(), readers.end(),
                                   [](const auto& reader) { return reader->Waiting() > 0; });
            },
            20s));
        std::this_thread::sleep_for(1s);
    }
    const std::size_t peak = pnc::test::StatusBytesOf(pid, "VmHWM");
    const std::size_t growth = peak > before ? peak - before : 0;
    // No copy of the objects: for each reader a quarter of one at most, its
    // thread and its buffers.
    EXPECT_LT(growth, kReaders * kObjectBytes / 4)
        << "peak resident bytes " << peak << ", " << before << " before (" << growth / kMebibyte << " MiB more)";

    // The readers are gone: the store answers whole again, once their places
    // are free.
    const std::string expected = Bytes(kObjectBytes, kObjects - 1);
    std::string answer;
    EXPECT_TRUE(pnc::test::Eventually(
        [&] {
            RawHttpClient probe(m_port);
            probe.Send(Download(paths.back(), true));
            bool closed = false;
            answer = probe.ReadUntilClosed(closed);
            return RawHttpClient::Status(answer) != 503;
        },
        20s));
    EXPECT_EQ(RawHttpClient::Status(answer), 200) << answer.substr(0, 300);
    EXPECT_TRUE(answer.size() >= expected.size() &&
                answer.compare(answer.size() - expected.size(), expected.size(), expected) == 0);
}

}  // namespace
