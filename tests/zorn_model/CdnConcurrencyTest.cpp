#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/BoundedThread.h"
#include "tests/zorn_model/RunningCdnService.h"

namespace {

using pnc::test::BoundedThread;

constexpr const char* kBinary = "application/x-pnc";
constexpr int kClients = 6;
constexpr int kRounds = 15;

std::string PathOf(const std::string& location) { return location.substr(location.find("/cdn/")); }

// Uploads, downloads and deletes of many clients at once, over HTTP and
// through the store's operations: every object read gives back the bytes of
// its own upload, and a deleted one is gone.
TEST(CdnConcurrencyTest, EveryDownloadGivesTheBytesOfItsOwnUpload) {
    pnc::test::RunningCdnService cdn;
    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<BoundedThread>> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.push_back(std::make_unique<BoundedThread>([&, client] {
            httplib::Client http("127.0.0.1", cdn.Port());
            http.set_read_timeout(20, 0);
            for (int round = 0; round < kRounds; ++round) {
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
                const auto upload = http.Post("/cdn/certificates", bytes, kBinary);
                if (!upload || upload->status != 201) {
                    ++failures;
                    continue;
                }
                const std::string path = PathOf(upload->get_header_value("location"));
                const auto download = http.Get(path.c_str(), httplib::Headers{{"Accept", kBinary}});
                mismatches += !download || download->status != 200 || download->body != bytes;
                if (round % 3 == 0) {
                    const auto removal = http.Delete(path.c_str());
                    failures += !removal || removal->status != 204;
                    const auto gone = http.Get(path.c_str(), httplib::Headers{{"Accept", kBinary}});
                    failures += !gone || gone->status != 404;
                }
            }
        }));
    }
    BoundedThread lister([&] {
        httplib::Client http("127.0.0.1", cdn.Port());
        for (int i = 0; i < 20; ++i) {
            const auto listing = http.Get("/cdn/certificates");
            failures += !listing || listing->status != 200;
        }
    });
    for (auto& client : clients) {
        client->Join();
    }
    lister.Join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(failures, 0);
    // Of each client's rounds, those of remainder 2 stay.
    EXPECT_EQ(cdn.Service().GetCertificatesResource()->GetElements().size(), std::size_t{kClients * (kRounds / 3)});
}

}  // namespace
