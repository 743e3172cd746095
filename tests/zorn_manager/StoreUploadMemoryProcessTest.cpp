// The real pnc-app on a fresh token: an upload that the store has no room for
// is refused before its body comes, an upload costs the process the one copy
// of its body that the store keeps, also when many clients upload the
// largest object at once, and a body takes room, and address space, only as
// its bytes come, in which it is stored fitted to its size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/zorn/common/rest/Uri.h"
#include "platform/zorn/server/requests/RoomReserve.h"
#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/HttpChunk.h"
#include "tests/common/JsonRequest.h"
#include "tests/common/ProcessUsage.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/platform/zorn/support/RawHttpClient.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using zorn::test::RawHttpClient;

constexpr std::size_t kMiB = 1024 * 1024;
// What the store keeps of its clients' objects at most.
constexpr std::size_t kStoreRoom = 32 * kMiB;
// The largest upload the store's default configuration takes (maxBodyBytes).
constexpr std::size_t kLargestDefaultUpload = 4 * kMiB;
// What the process may hold beyond what a step asks of it: its threads'
// buffers, the sanitizer's own.
constexpr std::size_t kSlack = 4 * kMiB;
// The threads the store keeps for its connections (its default).
constexpr std::size_t kConnectionThreads = 16;
constexpr char kFull[] = "Insufficient Storage: the store holds no more objects or bytes";

class StoreUploadMemoryProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // A body cap beyond the store's room: the store's own limit decides.
        Start({{"maxBodyBytes", 2 * kStoreRoom}});
    }

    // The process, its store configured with `settings`, and room for the
    // largest bodies to come whole on a loaded machine.
    void Start(const nlohmann::json& settings) {
        m_folders.etc.Change("cdn_conf.json", [&settings](nlohmann::json& file) {
            file.update(settings);
            file.update({{"headTimeoutMs", 60000}, {"requestTimeoutMs", 60000}, {"readTimeoutMs", 60000}});
        });
        m_app = std::make_unique<pnc::test::AppProcess>();
        ASSERT_TRUE(m_app->WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
        m_base = m_app->ServedBase("cdn");
        m_port = ara::rest::Uri::Builder(m_base).ToUri().GetPort();
        ASSERT_GT(m_port, 0);
    }

    static std::string UploadHead(std::size_t length, const std::string& fields = std::string()) {
        return Head("Content-Length: " + std::to_string(length) + "\r\n" + fields);
    }
    static std::string ChunkedHead() { return Head("Transfer-Encoding: chunked\r\n"); }
    static std::string Head(const std::string& fields) {
        return "POST /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
               pnc::test::ClientAuthorization() + "\r\nContent-Type: application/x-pnc\r\nConnection: close\r\n" +
               fields + "\r\n";
    }

    // Uploads an object of `size` bytes whole: its status.
    int Upload(std::size_t size) const {
        RawHttpClient client(m_port);
        client.Send(UploadHead(size) + std::string(size, 'o'));
        bool closed = false;
        return RawHttpClient::Status(client.ReadUntilClosed(closed, 60s));
    }

    void RemoveEveryObject() const {
        const auto listed = pnc::test::JsonRequest("GET", m_base + "/cdn/certificates");
        ASSERT_EQ(listed.status, 200);
        for (const auto& element : listed.body["elements"]) {
            EXPECT_EQ(pnc::test::JsonRequest("DELETE", m_base + element["uri"].get<std::string>()).status, 204);
        }
    }

    // The room of objects removed waits for the next uploads a while, then
    // goes back to the system.
    static void RoomGivenBack() { std::this_thread::sleep_for(2 * zorn::detail::RoomReserve::kKeptFor); }

    pnc::provisioning::FreshToken m_token;
    // What the process frees is given back at once, so that its resident
    // size counts only what it holds.
    pnc::test::SanitizerQuarantine m_noQuarantine{0};
    pnc::test::AppFolders m_folders;
    std::unique_ptr<pnc::test::AppProcess> m_app;
    std::string m_base;
    int m_port = 0;
};

TEST_F(StoreUploadMemoryProcess, AnUploadBeyondTheStoresRoomIsRefusedBeforeItsBodyComes) {
    struct Case {
        const char* name;
        // Bytes stored before, in objects of 8 MiB.
        std::size_t stored;
        std::size_t announced;
        bool expectsContinue;
        int status;
    };
    const Case cases[] = {
        {"more than the store's room", 0, kStoreRoom + 1, false, 507},
        {"more than the store's room, the client waiting to send it", 0, kStoreRoom + 1, true, 507},
        {"one byte more than the room left", 3 * 8 * kMiB, 8 * kMiB + 1, false, 507},
        {"the room left", 3 * 8 * kMiB, 8 * kMiB, true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveEveryObject();
        for (std::size_t stored = 0; stored < c.stored; stored += 8 * kMiB) {
            ASSERT_EQ(Upload(8 * kMiB), 201);
        }
        RawHttpClient client(m_port);
        client.Send(UploadHead(c.announced, c.expectsContinue ? "Expect: 100-continue\r\n" : ""));
        if (c.status == 100) {
            EXPECT_EQ(RawHttpClient::Status(client.ReadAnswer()), 100);
            continue;
        }
        // Only the head was sent: the answer comes without the body.
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(closed, 5s);
        EXPECT_EQ(RawHttpClient::Status(answer), c.status) << answer;
        EXPECT_NE(answer.find(kFull), std::string::npos) << answer;
        EXPECT_TRUE(closed);
    }
}

TEST_F(StoreUploadMemoryProcess, UploadsCostTheOneCopyOfTheirBodyThatTheStoreKeeps) {
    struct Case {
        const char* name;
        std::size_t clients;
        std::size_t objectBytes;
    };
    const Case cases[] = {
        {"one client uploading the store's whole room", 1, kStoreRoom},
        {"many clients uploading the largest object of the default configuration at once", 16,
         kLargestDefaultUpload},
    };
    const pid_t pid = m_app->Pid();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveEveryObject();
        RoomGivenBack();
        const std::size_t before = pnc::test::ResidentBytesOf(pid);
        pnc::test::ResetPeakOf(pid);
        // Every body comes whole but for its last byte, so that all are
        // held at once before any is stored.
        const std::string body(c.objectBytes, 'u');
        std::vector<std::unique_ptr<RawHttpClient>> clients;
        for (std::size_t index = 0; index < c.clients; ++index) {
            clients.push_back(std::make_unique<RawHttpClient>(m_port));
            ASSERT_TRUE(clients.back()->Send(UploadHead(body.size()) + body.substr(1))) << clients.back()->ReadAnswer();
        }
        EXPECT_TRUE(pnc::test::Eventually(
            [&] { return pnc::test::ResidentBytesOf(pid) >= before + c.clients * c.objectBytes * 3 / 4; }, 60s))
            << "resident bytes " << pnc::test::ResidentBytesOf(pid) << ", " << before << " before";
        for (auto& client : clients) {
            ASSERT_TRUE(client->Send(body.substr(0, 1)));
        }
        for (auto& client : clients) {
            bool closed = false;
            const int status = RawHttpClient::Status(client->ReadUntilClosed(closed, 60s));
            // The store keeps what its room holds; the rest it refuses.
            EXPECT_TRUE(status == 201 || status == 507) << status;
        }
        const std::size_t peak = pnc::test::StatusBytesOf(pid, "VmHWM");
        EXPECT_LT(peak, before + c.clients * c.objectBytes * 5 / 4 + kSlack)
            << (peak - before) / kMiB << " MiB more for " << c.clients * c.objectBytes / kMiB << " MiB of bodies";
    }
}

// The process's address space, which grows with what clients sent: the
// store is started by each test with settings of its own, and the threads
// that serve it are there before anything is measured.
class StoreAddressSpaceProcess : public StoreUploadMemoryProcess {
protected:
    void SetUp() override {}

    std::size_t AddressSpace() const { return pnc::test::StatusBytesOf(m_app->Pid(), "VmSize"); }

    // Serves requests on `connections` connections at once, and uploads and
    // removes an object, so that the threads that serve them (their stacks,
    // their allocator's arenas, the thread that gives room back) are there.
    void StartThreads(std::size_t connections) const {
        std::vector<std::unique_ptr<RawHttpClient>> clients;
        for (std::size_t index = 0; index < connections; ++index) {
            clients.push_back(std::make_unique<RawHttpClient>(m_port));
            clients.back()->Send("GET /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                                 pnc::test::ClientAuthorization() + "\r\n\r\n");
        }
        for (auto& client : clients) {
            EXPECT_EQ(RawHttpClient::Status(client->ReadAnswer()), 200);
        }
        EXPECT_EQ(Upload(kMiB), 201);
        RemoveEveryObject();
        RoomGivenBack();
    }
};

// A body without a length comes into room that doubles as it grows; it is
// stored fitted to its size, so that the store's objects take no more than
// its room, however their bytes came.
TEST_F(StoreAddressSpaceProcess, UploadsWithoutALengthAreStoredFittedToTheirSize) {
    constexpr std::size_t kRoom = 128 * kMiB;
    ASSERT_NO_FATAL_FAILURE(Start({{"maxStoredBytes", kRoom}, {"maxBodyBytes", kRoom}}));
    // Just beyond a power of two, so that room that doubled is nearly twice
    // the body.
    constexpr std::size_t kObject = 2 * kMiB + 1;
    constexpr std::size_t kChunk = 64 * 1024;
    const std::string body(kObject, 'c');
    std::string request = ChunkedHead();
    for (std::size_t at = 0; at < body.size(); at += kChunk) {
        request += pnc::test::HttpChunk(body.substr(at, kChunk));
    }
    request += "0\r\n\r\n";
    const auto upload = [&] {
        RawHttpClient client(m_port);
        client.Send(request);
        bool closed = false;
        return RawHttpClient::Status(client.ReadUntilClosed(closed, 60s));
    };
    StartThreads(kConnectionThreads);
    const std::size_t before = AddressSpace();
    std::size_t stored = 0;
    while (stored <= kRoom / kObject && upload() == 201) {
        ++stored;
    }
    EXPECT_EQ(stored, kRoom / kObject);
    RoomGivenBack();
    const std::size_t grown = AddressSpace() - before;
    EXPECT_LT(grown, kRoom + 4 * kSlack) << grown / kMiB << " MiB more address space for " << stored
                                         << " objects of " << kObject << " bytes";
}

// A body's room grows with what came, up to its announced length, never
// taken for the length alone: slow clients that announce the largest bodies,
// with the store's room beyond what they announce and a thread for each,
// take address space for what they sent.
TEST_F(StoreAddressSpaceProcess, ABodysRoomGrowsWithWhatCameNotWithTheAnnouncedLength) {
    constexpr std::size_t kClients = 60;
    constexpr std::size_t kLargestBody = 1024 * kMiB;
    ASSERT_NO_FATAL_FAILURE(Start({{"maxBodyBytes", kLargestBody},
                                   {"maxStoredBytes", 64 * kLargestBody},
                                   {"threads", 64},
                                   {"maxConnections", 64}}));
    struct Case {
        const char* name;
        std::size_t sent;
    };
    const Case cases[] = {
        {"a few bytes of the largest body", 64 * 1024},
        {"a megabyte of the largest body", kMiB},
    };
    StartThreads(kClients);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoomGivenBack();
        const std::size_t before = AddressSpace();
        std::vector<std::unique_ptr<RawHttpClient>> clients;
        for (std::size_t index = 0; index < kClients; ++index) {
            clients.push_back(std::make_unique<RawHttpClient>(m_port));
            ASSERT_TRUE(clients.back()->Send(UploadHead(kLargestBody) + std::string(c.sent, 's')));
        }
        // What came is read at once.
        std::this_thread::sleep_for(2s);
        const std::size_t grown = AddressSpace() - before;
        EXPECT_LT(grown, kClients * 4 * c.sent + 16 * kSlack)
            << grown / kMiB << " MiB more address space for " << kClients << " bodies of which "
            << c.sent / 1024 << " KiB came";
    }
}

}  // namespace
