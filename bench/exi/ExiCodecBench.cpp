// Time and heap allocations per message of the codec as the product uses it:
// the three grammars are built once per process and shared, so grammar
// construction is a figure of its own.
#include <benchmark/benchmark.h>

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/exi/AllocationCounter.h"
#include "exi/ExiDecoder.h"
#include "exi/SharedGrammars.h"
#include "exi/SignedParts.h"
#include "platform/log/Logging.h"

namespace {

using boost::property_tree::ptree;
using namespace pnc::pnc_common;

const char* const kResponsePath = "ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes";
const char* const kSignedInfoPath = "ns7:V2G_Message.ns7:Header.ns4:Signature.ns4:SignedInfo";
const char* const kSignedFragments[] = {"ns5:ContractSignatureCertChain", "ns5:ContractSignatureEncryptedPrivateKey",
                                        "ns5:DHpublickey", "ns5:eMAID"};

// Each grammar logs one info line when built; keep the figures free of it
// unless PNC_LOG_LEVEL asks otherwise.
const bool kQuietLog = [] {
    ara::log::InitLogging("PNC", "EXI benchmarks", ara::log::LogLevel::kError, ara::log::LogMode::kConsole, "");
    return true;
}();

std::vector<std::uint8_t> capture() {
    const std::string path = std::string(PNC_TEST_DATA) + "/exi/everest-capture/CertificateInstallationRes.exi";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ptree decode(const std::vector<std::uint8_t>& bytes) { return ExiDecoder().decode(bytes, SharedGrammars::message()); }

void BM_DecodeCapture(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = capture();
    decode(bytes);  // the shared grammar is built before the loop, as in a running process
    const pnc::bench::AllocationCounter counter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode(bytes));
    }
    counter.Report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeCapture);

// What checking an installation response takes: the decode, then the four
// signed body elements and SignedInfo re-encoded for their digests and the signature.
void BM_DecodeAndReencodeSignedParts(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = capture();
    decode(bytes);
    const pnc::bench::AllocationCounter counter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SignedParts::encode(decode(bytes)));
    }
    counter.Report(state);
}
BENCHMARK(BM_DecodeAndReencodeSignedParts);

void BM_BuildMessageGrammar(benchmark::State& state) {
    for (auto _ : state) {
        V2GGrammar grammar;
        grammar.initialize();
        benchmark::DoNotOptimize(grammar.get_namespace(0));
    }
}
BENCHMARK(BM_BuildMessageGrammar);

void BM_EncodeFourFragments(benchmark::State& state) {
    const ptree response = decode(capture()).get_child(kResponsePath);
    for (auto _ : state) {
        for (const char* key : kSignedFragments) {
            benchmark::DoNotOptimize(SignedParts::encode_fragment(key, response.get_child(key)));
        }
    }
}
BENCHMARK(BM_EncodeFourFragments);

void BM_EncodeFragment(benchmark::State& state, const char* key) {
    const ptree element = decode(capture()).get_child(kResponsePath).get_child(key);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SignedParts::encode_fragment(key, element));
    }
}
BENCHMARK_CAPTURE(BM_EncodeFragment, ContractSignatureCertChain, "ns5:ContractSignatureCertChain");
BENCHMARK_CAPTURE(BM_EncodeFragment, eMAID, "ns5:eMAID");

void BM_EncodeSignedInfo(benchmark::State& state) {
    const ptree signed_info = decode(capture()).get_child(kSignedInfoPath);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SignedParts::encode_signed_info(signed_info));
    }
}
BENCHMARK(BM_EncodeSignedInfo);

}  // namespace
