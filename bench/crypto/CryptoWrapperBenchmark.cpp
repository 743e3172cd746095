// The token and software costs of the crypto wrapper's main roads, on a
// SoftHSM2 token of its own.
#include <benchmark/benchmark.h>

#include <botan/auto_rng.h>
#include <botan/bigint.h>
#include <botan/cipher_mode.h>
#include <botan/ecdh.h>
#include <botan/hash.h>
#include <botan/pubkey.h>

#include <boost/any.hpp>

#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

#include "app/CommonInfoDispatcher.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA;
using pnc::provisioning::FreshToken;
using pnc::provisioning::PkiRole;
using Hash = pnc::pnc_utilities::cryptolib_objects::CRYPTO_HASH_ALGORITHM;
using Bytes = std::vector<std::uint8_t>;

class FixedTime : public pnc::pnc_common::info_dispatcher::CommonInfoDispatcherIntf {
public:
    bool GetInfo(boost::any& out, pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&&) const override {
        out = std::make_tuple(2030u, 6u, 15u, 12u, 0u, 0u);
        return true;
    }
};

// One token, trust anchor, vehicle key and V2G root for every benchmark.
struct Bench {
    Bench() {
        token.SeedVehicle(0);
        token.SeedRootCertificate(true, 0, token.Pki().Certificate(PkiRole::V2gRootCa));
        pnc::pnc_common::info_dispatcher::CommonInfoDispatcher::instance().AddInfo(
            pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime, time);
        wrapper.Connect_tee();
    }
    ~Bench() { wrapper.Disconnect_tee(); }

    bool quiet = ::setenv("PNC_LOG_LEVEL", "error", 0) == 0;
    FreshToken token;
    std::shared_ptr<FixedTime> time = std::make_shared<FixedTime>();
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
};

Bench& Shared() {
    static Bench bench;
    return bench;
}

// The backend's side in software: the contract key encrypted for the vehicle
// key with ECDH, the ISO 15118-2 KDF and AES-128-CBC. Gives the ephemeral
// public point and IV || ciphertext.
std::pair<Bytes, Bytes> EncryptContractKey(const FreshToken& token) {
    Botan::AutoSeeded_RNG rng;
    const auto& vehicle = token.Pki().Key(PkiRole::Vehicle);
    const Botan::ECDH_PrivateKey ephemeral(rng, vehicle.domain());
    Botan::PK_Key_Agreement agreement(ephemeral, rng, "Raw");
    const auto shared = agreement.derive_key(0, vehicle.public_point().encode(Botan::PointGFp::UNCOMPRESSED)).bits_of();
    auto sha256 = Botan::HashFunction::create_or_throw("SHA-256");
    sha256->update(std::vector<uint8_t>{0, 0, 0, 1});
    sha256->update(shared);
    sha256->update(std::vector<uint8_t>{0x01, 0x55, 0x56});
    const auto digest = sha256->final();
    auto aes = Botan::Cipher_Mode::create_or_throw("AES-128/CBC/NoPadding", Botan::ENCRYPTION);
    aes->set_key(digest.data(), 16);
    Bytes encrypted = Botan::unlock(rng.random_vec(16));
    aes->start(encrypted);
    auto scalar = Botan::BigInt::encode_1363(token.Pki().Key(PkiRole::Contract).private_value(), 32);
    aes->finish(scalar);
    encrypted.insert(encrypted.end(), scalar.begin(), scalar.end());
    return {ephemeral.public_value(), encrypted};
}

void TokenSignatureOfA32OctetDigest(benchmark::State& state) {
    auto& bench = Shared();
    const Bytes digest(32, 0xA5);
    for (auto _ : state) {
        Bytes data = digest;
        if (!bench.wrapper.SignData(data, "5_80", false)) {
            state.SkipWithError("signing failed");
        }
    }
}
BENCHMARK(TokenSignatureOfA32OctetDigest)->Unit(benchmark::kMicrosecond);

void SoftwareVerification(benchmark::State& state) {
    auto& bench = Shared();
    const Bytes message(200, 0x5A);
    Bytes signature = message;
    bench.wrapper.SignData(signature, "5_80", true);
    const auto key = bench.token.Pki().Certificate(PkiRole::Vehicle).load_subject_public_key();
    for (auto _ : state) {
        if (!bench.wrapper.SignatureValidation(*key, message, signature, Hash::E_HASH_EMSA1_SHA256,
                                               Botan::IEEE_1363)) {
            state.SkipWithError("verification failed");
        }
    }
}
BENCHMARK(SoftwareVerification)->Unit(benchmark::kMicrosecond);

void PathValidationOfAThreeCertificateChain(benchmark::State& state) {
    auto& bench = Shared();
    const auto& pki = bench.token.Pki();
    const std::vector<Botan::X509_Certificate> chain = {pki.Certificate(PkiRole::CpsLeaf),
                                                        pki.Certificate(PkiRole::CpsSubCa2),
                                                        pki.Certificate(PkiRole::CpsSubCa1)};
    for (auto _ : state) {
        if (!bench.wrapper.CheckCrtX509PathValidation("5_21", chain)) {
            state.SkipWithError("validation failed");
        }
    }
}
BENCHMARK(PathValidationOfAThreeCertificateChain)->Unit(benchmark::kMicrosecond);

void ContractKeyAgreementAndUnwrap(benchmark::State& state) {
    auto& bench = Shared();
    const auto [peer, encrypted] = EncryptContractKey(bench.token);
    for (auto _ : state) {
        unsigned long handle = 0;
        if (!bench.wrapper.DeriveSessionDiffieHellmanKey("5_80", peer, handle) ||
            !bench.wrapper.UnwrapAsymetricPrivateKey(encrypted, "5_60", handle)) {
            state.SkipWithError("unwrap failed");
        }
        state.PauseTiming();
        bench.wrapper.RemovePrivateKeyFromStore("5_60");
        state.ResumeTiming();
    }
}
BENCHMARK(ContractKeyAgreementAndUnwrap)->Unit(benchmark::kMicrosecond);

}  // namespace
