// Time per message of the codec as its callers use it: every operation builds
// its own grammar, so grammar construction is part of each figure.
#include <benchmark/benchmark.h>

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "exi/ExiDecoder.h"
#include "exi/ExiEncoder.h"
#include "exi/V2GFragmentGrammar.h"
#include "exi/V2GGrammar.h"
#include "exi/V2GXmldsigGrammar.h"
#include "platform/log/Logging.h"

namespace {

using boost::property_tree::ptree;
using namespace pnc::pnc_common;

const char* const kResponsePath = "ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes";
const char* const kSignedInfoPath = "ns7:V2G_Message.ns7:Header.ns4:Signature.ns4:SignedInfo";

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

ptree decode(const std::vector<std::uint8_t>& bytes) {
    V2GGrammar grammar;
    grammar.initialize();
    return ExiDecoder().decode(bytes, grammar);
}

template <typename Grammar>
std::vector<std::uint8_t> encode_alone(const std::string& key, const ptree& element) {
    Grammar grammar;
    grammar.initialize();
    ptree root;
    root.push_back(ptree::value_type(key, element));
    return ExiEncoder().encode(root, grammar);
}

void BM_DecodeCapture(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = capture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode(bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeCapture);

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
        for (const char* key : {"ns5:ContractSignatureCertChain", "ns5:ContractSignatureEncryptedPrivateKey",
                                "ns5:DHpublickey", "ns5:eMAID"}) {
            benchmark::DoNotOptimize(encode_alone<V2GFragmentGrammar>(key, response.get_child(key)));
        }
    }
}
BENCHMARK(BM_EncodeFourFragments);

void BM_EncodeFragment(benchmark::State& state, const char* key) {
    const ptree element = decode(capture()).get_child(kResponsePath).get_child(key);
    for (auto _ : state) {
        benchmark::DoNotOptimize(encode_alone<V2GFragmentGrammar>(key, element));
    }
}
BENCHMARK_CAPTURE(BM_EncodeFragment, ContractSignatureCertChain, "ns5:ContractSignatureCertChain");
BENCHMARK_CAPTURE(BM_EncodeFragment, eMAID, "ns5:eMAID");

void BM_EncodeSignedInfo(benchmark::State& state) {
    const ptree signed_info = decode(capture()).get_child(kSignedInfoPath);
    for (auto _ : state) {
        benchmark::DoNotOptimize(encode_alone<V2GXmldsigGrammar>("ns4:SignedInfo", signed_info));
    }
}
BENCHMARK(BM_EncodeSignedInfo);

}  // namespace
