// Uploads of one object to the certificate store "cdn" over loopback, by one
// client and by sixteen at once, each on a connection of its own as the
// vehicle's clients make them and on keep-alive connections: a POST with
// "Content-Type: application/x-pnc" that the store answers 201 with the new
// object's location, then the DELETE of that object, so that the store never
// fills. The store is served by a process of its own (StoreProcess), started
// anew for each row: the rows "Fresh" measure it from its start, the rows
// "Worked" once it has stored an object of each size, which it keeps, as a
// process that has served for a while keeps objects for downloads. Either
// has stored and removed objects after its first rows. "server_cpu_us" is
// the store process's CPU time per upload. The requests are fixed bytes, so
// that the rows of two builds of the server compare directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/zorn_model/LoopbackConnection.h"
#include "bench/zorn_model/LoopbackHttp.h"
#include "bench/zorn_model/StoreProcess.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/ProcessUsage.h"
#include "tests/common/ScratchEtcDir.h"

namespace {

const std::string kProgram = std::string(PNC_BINARY_DIR) + "/bench/zorn_model/zorn_store_process";
constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kSizes[] = {4 * 1000, 100 * 1000, kMiB, 16 * kMiB};
// Room for every client's largest object at once, and time for it to come
// on a loaded machine.
constexpr char kConfiguration[] =
    R"({"port":0,"maxBodyBytes":16777216,"maxStoredBytes":1073741824,"maxStoredObjects":1024,)"
    R"("requestTimeoutMs":60000,"readTimeoutMs":60000})";

std::string ObjectBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<char>(index * 131 + index / 251);
    }
    return bytes;
}

std::string Head(const std::string& requestLine, bool close) {
    return requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + pnc::test::ClientAuthorization() +
           (close ? "\r\nConnection: close\r\n" : "\r\n");
}

std::string UploadRequest(std::size_t objectBytes, bool close) {
    return Head("POST /cdn/certificates", close) + "Content-Type: application/x-pnc\r\nContent-Length: " +
           std::to_string(objectBytes) + "\r\n\r\n" + ObjectBytes(objectBytes);
}

// The path of the object an upload's answer gives the location of; empty
// unless it was answered 201.
std::string StoredPath(const pnc::bench::LoopbackHttp::Answer& answer) {
    constexpr char kPath[] = "/cdn/certificates/";
    const std::size_t path = answer.head.find(kPath);
    if (answer.status != 201 || path == std::string::npos) {
        return std::string();
    }
    return answer.head.substr(path, answer.head.find("\r\n", path) - path);
}

// One client's uploads of the bytes of `upload` (UploadRequest), each object
// removed again before the next.
class Uploader {
public:
    Uploader(int port, const std::string& upload, bool keepAlive)
        : m_port(port), m_keepAlive(keepAlive), m_upload(upload), m_connection(port) {}

    // False unless the object was stored and removed.
    bool Upload() {
        const std::string path = StoredPath(Exchange(m_upload));
        return !path.empty() && Exchange(Head("DELETE " + path, !m_keepAlive) + "\r\n").status == 204;
    }

private:
    pnc::bench::LoopbackHttp::Answer Exchange(const std::string& request) {
        return m_keepAlive ? m_connection.Exchange(request) : pnc::bench::LoopbackHttp(m_port).Exchange(request);
    }

    const int m_port;
    const bool m_keepAlive;
    const std::string& m_upload;
    pnc::bench::LoopbackConnection m_connection;
};

class RunningStore {
public:
    explicit RunningStore(bool worked) {
        m_etc.Write("cdn_conf.json", kConfiguration);
        m_process = std::make_unique<pnc::bench::StoreProcess>(kProgram);
        m_ready = m_process->Port() != 0;
        for (std::size_t index = 0; worked && m_ready && index < std::size(kSizes); ++index) {
            m_ready =
                !StoredPath(pnc::bench::LoopbackHttp(m_process->Port()).Exchange(UploadRequest(kSizes[index], true)))
                     .empty();
        }
        m_startCpu = pnc::test::CpuTimeOf(m_process->Pid());
    }

    bool Ready() const { return m_ready; }
    int Port() const { return m_process->Port(); }
    // The store process's CPU time since it was ready.
    std::chrono::milliseconds CpuTime() const { return pnc::test::CpuTimeOf(m_process->Pid()) - m_startCpu; }

private:
    pnc::test::ScratchEtcDir m_etc;
    std::unique_ptr<pnc::bench::StoreProcess> m_process;
    bool m_ready = false;
    std::chrono::milliseconds m_startCpu{0};
};

// The secret of every store and client of the run, which each thread's
// requests carry from their start.
const pnc::test::ClientSecretFile g_secret;
// Made by the first thread before any thread's loop starts, ended after every
// thread's loop ended.
std::unique_ptr<RunningStore> g_store;

template <bool kWorked, bool kKeepAlive>
void Upload(benchmark::State& state) {
    const auto objectBytes = static_cast<std::size_t>(state.range(0));
    if (state.thread_index() == 0) {
        g_store = std::make_unique<RunningStore>(kWorked);
    }
    const std::string upload = UploadRequest(objectBytes, !kKeepAlive);
    // The store is there once the loops run.
    std::unique_ptr<Uploader> uploader;
    for (auto _ : state) {
        if (!uploader) {
            uploader = std::make_unique<Uploader>(g_store->Port(), upload, kKeepAlive);
        }
        if (!g_store->Ready() || !uploader->Upload()) {
            state.SkipWithError("the object was not stored and removed");
            break;
        }
    }
    uploader.reset();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(objectBytes));
    if (state.thread_index() == 0) {
        // Summed over the threads, as the counters of a threaded benchmark are.
        state.counters["server_cpu_us"] = std::chrono::duration<double, std::micro>(g_store->CpuTime()).count() /
                                          static_cast<double>(state.iterations() * state.threads());
        g_store.reset();
    }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("bytes");
    for (const std::size_t size : kSizes) {
        benchmark->Arg(static_cast<std::int64_t>(size));
    }
    benchmark->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void UploadToFreshStore(benchmark::State& state) { Upload<false, false>(state); }
void UploadToFreshStoreKeepAlive(benchmark::State& state) { Upload<false, true>(state); }
void UploadToWorkedStore(benchmark::State& state) { Upload<true, false>(state); }
void UploadToWorkedStoreKeepAlive(benchmark::State& state) { Upload<true, true>(state); }

BENCHMARK(UploadToFreshStore)->Apply(Sizes);
BENCHMARK(UploadToFreshStoreKeepAlive)->Apply(Sizes);
BENCHMARK(UploadToWorkedStore)->Apply(Sizes);
BENCHMARK(UploadToWorkedStoreKeepAlive)->Apply(Sizes);

}  // namespace
