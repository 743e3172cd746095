// Authorised GETs of the certificate store's resource over loopback, each on
// a connection of its own, whose heads carry many fields: the time a request
// takes by its count of fields. The reference is a head of the same bytes in
// one long field, so that the rows tell what the fields cost beyond their
// bytes; the complexity the library fits to the rows of fields tells how the
// cost grows with their count. Compare the rows of one run with each other.
// The rows of one long field by its length, with the head caps at the most
// they accept, tell how a head's cost grows with its length, from a small
// head to the caps, one request after the other as a client sends them; the
// requests are fixed bytes, so that these rows of two builds of the server
// compare directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/zorn_model/LoopbackHttp.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/ScratchEtcDir.h"
#include "zorn_model/cdn/CCDNService.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
// The store with room for heads of 10,000 fields, or of one field as long.
constexpr char kConfiguration[] =
    R"({"port":0,"maxHeaderLines":10000,"maxHeaderBytes":1048576,"maxLineBytes":1048576})";
// The store with the head caps at the most they accept, and time for the
// largest heads to come on a loaded machine.
constexpr char kLargestCaps[] =
    R"({"port":0,"maxHeaderLines":10000,"maxHeaderBytes":16777216,"maxLineBytes":16777216,)"
    R"("headTimeoutMs":60000,"requestTimeoutMs":60000,"readTimeoutMs":60000})";
// A field of the same length as each of the others, as a client that wants
// its names compared in full sends them.
constexpr std::size_t kFieldLineBytes = sizeof "X-Field-00000: v\r\n" - 1;

// `fields` fields, or one field of the same bytes.
std::string Fields(std::size_t fields, bool apart) {
    if (!apart) {
        return "X-Fields: " + std::string(fields * kFieldLineBytes - 12, 'v') + "\r\n";
    }
    std::string text;
    for (std::size_t index = 0; index < fields; ++index) {
        char line[48];
        std::snprintf(line, sizeof line, "X-Field-%05zu: v\r\n", index);
        text += line;
    }
    return text;
}

std::string Get(const std::string& fields) {
    return "GET /cdn/certificates HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
           pnc::test::ClientAuthorization() + "\r\n" + fields + "Connection: close\r\n\r\n";
}

// Serves `request` with the store configured as `configuration`.
void Serve(benchmark::State& state, const char* configuration, const std::string& request) {
    const pnc::test::ScratchEtcDir etc;
    etc.Write("cdn_conf.json", configuration);
    const auto service = std::make_shared<pnc::pnc_zorn::cdn::CCDNService>();
    service->StartServer();
    const pnc::bench::LoopbackHttp http(service->GetCdnZornServer()->GetAbsoluteUri().GetPort());
    for (auto _ : state) {
        if (http.Exchange(request).status != 200) {
            state.SkipWithError("the request was not served");
            break;
        }
    }
    state.counters["headBytes"] = static_cast<double>(request.size());
    service->StopServer();
}

void GetWithFields(benchmark::State& state, bool apart) {
    const pnc::test::ClientSecretFile secret;
    Serve(state, kConfiguration, Get(Fields(static_cast<std::size_t>(state.range(0)), apart)));
    state.SetComplexityN(state.range(0));
}

void ManyFields(benchmark::State& state) { GetWithFields(state, true); }
void OneFieldOfTheSameBytes(benchmark::State& state) { GetWithFields(state, false); }

// A head of `state.range(0)` bytes, all but its first lines one field.
void OneFieldOfALength(benchmark::State& state) {
    const pnc::test::ClientSecretFile secret;
    const std::string frame = Get("X-Field: \r\n");
    const auto length = static_cast<std::size_t>(state.range(0));
    std::string fields = "X-Field: " + std::string(length > frame.size() ? length - frame.size() : 1, 'v') + "\r\n";
    Serve(state, kLargestCaps, Get(fields));
}

BENCHMARK(ManyFields)
    ->ArgName("fields")
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(9990)
    ->Complexity()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OneFieldOfTheSameBytes)->ArgName("fields")->Arg(1000)->Arg(3000)->Arg(9990)->UseRealTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(OneFieldOfALength)
    ->ArgName("headBytes")
    ->Arg(1000)
    ->Arg(16 * 1024)
    ->Arg(64 * 1024)
    ->Arg(100 * 1000)
    ->Arg(180 * 1000)
    ->Arg(512 * 1024)
    ->Arg(kMiB)
    ->Arg(4 * kMiB)
    ->Arg(16 * kMiB)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
