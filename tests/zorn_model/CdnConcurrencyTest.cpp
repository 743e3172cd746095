#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/BoundedThread.h"
#include "tests/zorn_model/RunningCdnService.h"

namespace {

using pnc::test::BoundedThread;

constexpr const char* kBinaryType = "application/x-pnc";
constexpr int kClients = 6;
constexpr int kRounds = 15;

// Uploads, downloads and deletes of many clients at once, over HTTP and
// through the store's operations: every object read gives back the bytes of
// its own upload, and a deleted one is gone.
TEST(CdnConcurrencyTest, EveryDownloadGivesTheBytesOfItsOwnUpload) {
    pnc::test::RunningCdnService cdn;
    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    std::atomic<int> requests{0};
    std::vector<std::unique_ptr<BoundedThread>> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.push_back(std::make_unique<BoundedThread>([&, client] {
            for (int round = 0; round < kRounds; ++round, ++requests) {
                const std::string bytes = std::string(1 + 997 * round % 5000, static_cast<char>(client)) + "client " +
                                          std::to_string(client) + " round " + std::to_string(round);
                if (round % 3 == 1) {
                    const std::string reference = cdn.Service().StoreCertificate(bytes);
                    const auto stored = cdn.Service().GetCertificate(reference);
                    if (!stored || stored->GetBinaryData() != bytes) {
                        ++mismatches;
                        continue;
                    }
                    cdn.Service().DeleteCertificate(stored->GetUuid());
                    failures += cdn.Service().GetCertificate(reference) != nullptr;
                    continue;
                }
                const auto upload = cdn.Upload(bytes, kBinaryType);
                if (upload.status != 201) {
                    ++failures;
                    continue;
                }
                const std::string uri = upload.headers.at("location");
                const auto download = cdn.Download(uri, kBinaryType);
                mismatches += download.status != 200 || download.body != bytes;
                if (round % 3 == 0) {
                    failures += cdn.Delete(uri).status != 204;
                    failures += cdn.Download(uri, kBinaryType).status != 404;
                }
            }
        }));
    }
    BoundedThread lister([&] {
        for (int i = 0; i < 20; ++i, ++requests) {
            failures += cdn.Download(cdn.UriOf("/cdn/certificates"), "").status != 200;
        }
    });
    // Requests are many times slower on a loaded machine under a sanitizer:
    // the threads are awaited while their requests keep ending.
    for (auto& client : clients) {
        client->JoinWhileProgressing([&] { return requests.load(); });
    }
    lister.JoinWhileProgressing([&] { return requests.load(); });
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(failures, 0);
    // Of each client's rounds, those of remainder 2 stay.
    EXPECT_EQ(cdn.Service().GetCertificatesResource()->GetElements().size(), std::size_t{kClients * (kRounds / 3)});
}

}  // namespace
