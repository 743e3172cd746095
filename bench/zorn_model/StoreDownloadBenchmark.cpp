// Downloads of one object from the certificate store "cdn" over loopback, by
// one client and by sixteen at once: a GET with "Accept: application/x-pnc"
// that the store answers with the object's bytes, each on a connection of
// its own as the vehicle's clients make them, and on keep-alive connections.
// The same downloads from a minimal writev server (WritevServer) that holds
// the object in memory are the reference of the same run: the store's rows
// over its rows tell what the store reaches of what the machine allows. The
// object is stored before the clients start and the requests are fixed
// bytes, so that the rows of two builds of the server compare directly.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/zorn_model/LoopbackConnection.h"
#include "bench/zorn_model/LoopbackHttp.h"
#include "bench/zorn_model/CpuShares.h"
#include "bench/zorn_model/WritevServer.h"
#include "platform/zorn/common/rest/Allocator.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/ScratchEtcDir.h"
#include "zorn_model/cdn/CCDNService.h"
#include "zorn_model/cdn/Certificate.h"
#include "zorn_model/cdn/Certificates.h"

namespace {

using pnc::pnc_zorn::cdn::custom::Certificate;

// The store as pnc-app configures it, on a free port.
constexpr char kConfiguration[] = R"({"port":0})";

std::string ObjectBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<char>(index * 131 + index / 251);
    }
    return bytes;
}

// A server that answers `Request(close)` with the object.
class DownloadServer {
public:
    virtual ~DownloadServer() = default;
    virtual bool Ready() const = 0;
    virtual int Port() const = 0;
    virtual const std::string& Request(bool close) const = 0;
};

class RunningStore : public DownloadServer {
public:
    explicit RunningStore(std::size_t objectBytes) {
        m_etc.Write("cdn_conf.json", kConfiguration);
        m_service = std::make_shared<pnc::pnc_zorn::cdn::CCDNService>();
        m_service->StartServer();
        const auto object = ara::rest::MakeSharedPointer<Certificate>(
            ara::rest::GetDefaultAllocator(), ObjectBytes(objectBytes), "CertificateObject", ara::rest::Uuid::MakeV4());
        m_stored = m_service->GetCertificatesResource()->StoreOwn(object);
        const std::string head = "GET " + object->GetUri().GetPath() +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + pnc::test::ClientAuthorization() +
                                 "\r\nAccept: " + Certificate::kMimeType + "\r\n";
        m_keepAlive = head + "\r\n";
        m_close = head + "Connection: close\r\n\r\n";
    }
    ~RunningStore() override { m_service->StopServer(); }

    bool Ready() const override { return m_stored; }
    int Port() const override { return m_service->GetCdnZornServer()->GetAbsoluteUri().GetPort(); }
    const std::string& Request(bool close) const override { return close ? m_close : m_keepAlive; }

private:
    pnc::test::ClientSecretFile m_secret;
    pnc::test::ScratchEtcDir m_etc;
    std::shared_ptr<pnc::pnc_zorn::cdn::CCDNService> m_service;
    bool m_stored = false;
    std::string m_keepAlive;
    std::string m_close;
};

class RunningReference : public DownloadServer {
public:
    explicit RunningReference(std::size_t objectBytes)
        : m_server(ObjectBytes(objectBytes), Certificate::kMimeType),
          m_keepAlive("GET /object HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
          m_close("GET /object HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n") {}

    bool Ready() const override { return true; }
    int Port() const override { return m_server.Port(); }
    const std::string& Request(bool close) const override { return close ? m_close : m_keepAlive; }

private:
    pnc::bench::WritevServer m_server;
    const std::string m_keepAlive;
    const std::string m_close;
};

// Made by the first thread before any thread's loop starts, ended after every
// thread's loop ended.
std::unique_ptr<DownloadServer> g_server;

template <class Server, bool kKeepAlive>
void Download(benchmark::State& state) {
    const auto objectBytes = static_cast<std::size_t>(state.range(0));
    if (state.thread_index() == 0) {
        g_server = std::make_unique<Server>(objectBytes);
    }
    // The server is there once the loops run.
    std::unique_ptr<pnc::bench::LoopbackConnection> connection;
    const pnc::bench::CpuShares cpu(state);
    for (auto _ : state) {
        if (!connection) {
            connection = std::make_unique<pnc::bench::LoopbackConnection>(g_server->Port());
        }
        const std::string& request = g_server->Request(!kKeepAlive);
        const auto answer = kKeepAlive ? connection->Exchange(request)
                                       : pnc::bench::LoopbackHttp(g_server->Port()).Exchange(request);
        if (!g_server->Ready() || answer.status != 200 || answer.bytes < objectBytes) {
            state.SkipWithError("the object was not downloaded whole");
            break;
        }
    }
    connection.reset();
    cpu.Report(state);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(objectBytes));
    if (state.thread_index() == 0) {
        g_server.reset();
    }
}

void DownloadStoredObject(benchmark::State& state) { Download<RunningStore, false>(state); }
void DownloadStoredObjectKeepAlive(benchmark::State& state) { Download<RunningStore, true>(state); }
void DownloadFromWritevServer(benchmark::State& state) { Download<RunningReference, false>(state); }
void DownloadFromWritevServerKeepAlive(benchmark::State& state) { Download<RunningReference, true>(state); }

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("bytes")
        ->Arg(4 * 1000)
        ->Arg(100 * 1000)
        ->Arg(1024 * 1024)
        ->Threads(1)
        ->Threads(16)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(DownloadStoredObject)->Apply(Sizes);
BENCHMARK(DownloadFromWritevServer)->Apply(Sizes);
BENCHMARK(DownloadStoredObjectKeepAlive)->Apply(Sizes);
BENCHMARK(DownloadFromWritevServerKeepAlive)->Apply(Sizes);

}  // namespace
