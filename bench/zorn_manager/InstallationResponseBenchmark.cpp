// What reading an installation response costs beside the codec's own
// re-encoding of its signed parts, on the decoded capture: the record and the
// four pairs re-encode the same four fragments and SignedInfo, and add the
// Base64 decoding and the pairing by Id.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/Base64.h"
#include "common/BotanWrapper.h"
#include "exi/ExiDecoder.h"
#include "exi/SignedParts.h"
#include "exi/V2GGrammar.h"
#include "tests/common/DataFile.h"
#include "zorn_manager/CertificateInstallationResData.h"

namespace {

using pnc::pnc_zorn::pnc_certificate_administration::CertificateInstallationResData;

const char* const kResponse = "ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes";
const char* const kSignature = "ns7:V2G_Message.ns7:Header.ns4:Signature";

const bool g_quiet = ::setenv("PNC_LOG_LEVEL", "error", 0) == 0;

const boost::property_tree::ptree& Capture() {
    static const boost::property_tree::ptree tree = [] {
        pnc::pnc_common::V2GGrammar grammar;
        grammar.initialize();
        return pnc::pnc_common::ExiDecoder().decode(
            pnc::test::ReadDataFile("exi/everest-capture/CertificateInstallationRes.exi"), grammar);
    }();
    return tree;
}

// The reference: the codec re-encodes the four fragments and SignedInfo.
void CodecEncodeOfSignedParts(benchmark::State& state) {
    const auto& tree = Capture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pnc::pnc_common::SignedParts::encode(tree));
    }
}
BENCHMARK(CodecEncodeOfSignedParts)->Unit(benchmark::kMicrosecond);

void RecordAndFourPairs(benchmark::State& state) {
    const auto& tree = Capture();
    const pnc::pnc_common::Base64 base64(std::make_shared<pnc::pnc_common::BotanWrapper>());
    for (auto _ : state) {
        const CertificateInstallationResData data(tree, base64);
        if (!data.get_cert_inst_res_data()) {
            state.SkipWithError("no record");
        }
        benchmark::DoNotOptimize(data.build_fragments_data());
    }
}
BENCHMARK(RecordAndFourPairs)->Unit(benchmark::kMicrosecond);

// The share of the Base64 coder: the fourteen texts the record and the pairs
// decode (six certificates, signature value, key, DH key, four digests).
void Base64DecodesOfRecordAndPairs(benchmark::State& state) {
    const auto& tree = Capture();
    std::vector<std::string> texts;
    for (const char* chain : {"ns5:ContractSignatureCertChain", "ns5:SAProvisioningCertificateChain"}) {
        const auto& certificates = tree.get_child(std::string(kResponse) + "." + chain);
        texts.push_back(certificates.get<std::string>("ns6:Certificate"));
        for (const auto& certificate : certificates.get_child("ns6:SubCertificates")) {
            texts.push_back(certificate.second.data());
        }
    }
    for (const char* field : {"ns5:ContractSignatureEncryptedPrivateKey", "ns5:DHpublickey"}) {
        texts.push_back(tree.get<std::string>(std::string(kResponse) + "." + field));
    }
    texts.push_back(tree.get<std::string>(std::string(kSignature) + ".ns4:SignatureValue"));
    for (const auto& child : tree.get_child(std::string(kSignature) + ".ns4:SignedInfo")) {
        if (child.first == "ns4:Reference") {
            texts.push_back(child.second.get<std::string>("ns4:DigestValue"));
        }
    }
    const pnc::pnc_common::Base64 base64(std::make_shared<pnc::pnc_common::BotanWrapper>());
    for (auto _ : state) {
        for (const auto& text : texts) {
            benchmark::DoNotOptimize(base64.Decode(text));
        }
    }
}
BENCHMARK(Base64DecodesOfRecordAndPairs)->Unit(benchmark::kMicrosecond);

}  // namespace
