// Downloads of one object from the certificate store "cdn" over loopback, each
// on a connection of its own as the vehicle's clients make them, by one client
// and by sixteen at once: a GET with "Accept: application/x-pnc" that the
// store answers with the object's bytes. The object is stored before the
// clients start and the requests are fixed bytes, so that the rows of two
// builds of the server compare directly.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/zorn_model/LoopbackHttp.h"
#include "platform/zorn/rest/Allocator.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/ScratchEtcDir.h"
#include "zorn_model/cdn/CCDNService.h"
#include "zorn_model/cdn/Certificate.h"
#include "zorn_model/cdn/Certificates.h"

namespace {

using pnc::pnc_zorn::cdn::custom::Certificate;

// The store as pnc-app configures it, on a free port.
constexpr char kConfiguration[] = R"({"port":0})";

class RunningStore {
public:
    explicit RunningStore(std::size_t objectBytes) : m_objectBytes(objectBytes) {
        m_etc.Write("cdn_conf.json", kConfiguration);
        m_service = std::make_shared<pnc::pnc_zorn::cdn::CCDNService>();
        m_service->StartServer();
        std::string bytes(objectBytes, '\0');
        for (std::size_t index = 0; index < bytes.size(); ++index) {
            bytes[index] = static_cast<char>(index * 131 + index / 251);
        }
        const auto object = ara::rest::MakeSharedPointer<Certificate>(
            ara::rest::GetDefaultAllocator(), std::move(bytes), "CertificateObject", ara::rest::Uuid::MakeV4());
        m_stored = m_service->GetCertificatesResource()->StoreOwn(object);
        m_request = "GET " + object->GetUri().GetPath() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                    pnc::test::ClientAuthorization() + "\r\nAccept: " + Certificate::kMimeType +
                    "\r\nConnection: close\r\n\r\n";
    }
    ~RunningStore() { m_service->StopServer(); }

    bool Stored() const { return m_stored; }
    // One download: false unless the whole object came with a 200.
    bool Download() const {
        const auto answer =
            pnc::bench::LoopbackHttp(m_service->GetCdnZornServer()->GetAbsoluteUri().GetPort()).Exchange(m_request);
        return answer.status == 200 && answer.bytes > m_objectBytes;
    }

private:
    pnc::test::ClientSecretFile m_secret;
    pnc::test::ScratchEtcDir m_etc;
    std::shared_ptr<pnc::pnc_zorn::cdn::CCDNService> m_service;
    const std::size_t m_objectBytes;
    bool m_stored = false;
    std::string m_request;
};

// Made by the first thread before any thread's loop starts, ended after every
// thread's loop ended.
std::unique_ptr<RunningStore> g_store;

void DownloadStoredObject(benchmark::State& state) {
    const auto objectBytes = static_cast<std::size_t>(state.range(0));
    if (state.thread_index() == 0) {
        g_store = std::make_unique<RunningStore>(objectBytes);
    }
    for (auto _ : state) {
        if (!g_store->Stored() || !g_store->Download()) {
            state.SkipWithError("the object was not downloaded whole");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(objectBytes));
    if (state.thread_index() == 0) {
        g_store.reset();
    }
}

BENCHMARK(DownloadStoredObject)
    ->ArgName("bytes")
    ->Arg(4 * 1000)
    ->Arg(100 * 1000)
    ->Arg(1024 * 1024)
    ->Threads(1)
    ->Threads(16)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
