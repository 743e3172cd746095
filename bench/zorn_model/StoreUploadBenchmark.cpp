// Uploads of one object to the certificate store "cdn" over loopback, each on
// a connection of its own as the vehicle's clients make them, by one client
// and by sixteen at once: a POST with "Content-Type: application/x-pnc" that
// the store answers 201 with the new object's location. Each client removes
// the object it stored before its next upload, so that the store never
// fills; the requests are fixed bytes, so that the rows of two builds of the
// server compare directly.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/zorn_model/LoopbackHttp.h"
#include "bench/zorn_model/CpuShares.h"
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
    explicit RunningStore(std::size_t objectBytes) {
        m_etc.Write("cdn_conf.json", kConfiguration);
        m_service = std::make_shared<pnc::pnc_zorn::cdn::CCDNService>();
        m_service->StartServer();
        // Room for every client's object at once.
        m_service->GetCertificatesResource()->SetLimits({1024 * 1024 * 1024, 1024});
        std::string bytes(objectBytes, '\0');
        for (std::size_t index = 0; index < bytes.size(); ++index) {
            bytes[index] = static_cast<char>(index * 131 + index / 251);
        }
        m_request = "POST /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                    pnc::test::ClientAuthorization() + "\r\nContent-Type: " + Certificate::kMimeType +
                    "\r\nContent-Length: " + std::to_string(objectBytes) + "\r\nConnection: close\r\n\r\n" + bytes;
    }
    ~RunningStore() { m_service->StopServer(); }

    // One upload, its object removed again: false unless it was answered 201
    // with the object's location.
    bool Upload() const {
        const auto answer =
            pnc::bench::LoopbackHttp(m_service->GetCdnZornServer()->GetAbsoluteUri().GetPort()).Exchange(m_request);
        constexpr char kPath[] = "/cdn/certificates/";
        const std::size_t path = answer.head.find(kPath);
        if (answer.status != 201 || path == std::string::npos) {
            return false;
        }
        const std::size_t uuid = path + sizeof kPath - 1;
        return m_service->GetCertificatesResource()->Remove(
            ara::rest::Uuid::FromString(answer.head.substr(uuid, answer.head.find("\r\n", uuid) - uuid)));
    }

private:
    pnc::test::ClientSecretFile m_secret;
    pnc::test::ScratchEtcDir m_etc;
    std::shared_ptr<pnc::pnc_zorn::cdn::CCDNService> m_service;
    std::string m_request;
};

// Made by the first thread before any thread's loop starts, ended after every
// thread's loop ended.
std::unique_ptr<RunningStore> g_store;

void UploadObject(benchmark::State& state) {
    const auto objectBytes = static_cast<std::size_t>(state.range(0));
    if (state.thread_index() == 0) {
        g_store = std::make_unique<RunningStore>(objectBytes);
    }
    const pnc::bench::CpuShares cpu(state);
    for (auto _ : state) {
        if (!g_store->Upload()) {
            state.SkipWithError("the object was not stored");
            break;
        }
    }
    cpu.Report(state);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(objectBytes));
    if (state.thread_index() == 0) {
        g_store.reset();
    }
}

BENCHMARK(UploadObject)
    ->ArgName("bytes")
    ->Arg(4 * 1000)
    ->Arg(100 * 1000)
    ->Arg(1024 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->Threads(1)
    ->Threads(16)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
