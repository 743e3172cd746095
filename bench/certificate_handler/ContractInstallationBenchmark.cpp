// The contract installation end to end through the process-wide proxy
// visitor, beside its parts: the key agreement and unwrap (one token object
// created, as in the crypto wrapper's benchmarks), the three certificate
// writes, the removal of a slot's four objects and the contract refresh, all
// on one file-backed SoftHSM2 token of its own (in TMPDIR), so that the
// figures of one run compare.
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
#include <string>
#include <tuple>
#include <vector>

#include "app/CommonInfoDispatcher.h"
#include "certificate_handler/CCHActBuilder_InstallContract.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "crypto/CCH_ImplementationApi_BotanNUVA.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "crypto/TeeConnectionScope.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace pnc::pnc_service::pnc_contr_certif;
using pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA;
using pnc::provisioning::FreshToken;
using pnc::provisioning::PkiRole;
using Store = pnc_contr_certif_impl_botan_nuva::CCH_ImplementationApi_BotanNUVA;
using Bytes = std::vector<std::uint8_t>;

class FixedTime : public pnc::pnc_common::info_dispatcher::CommonInfoDispatcherIntf {
public:
    bool GetInfo(boost::any& out, pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&&) const override {
        out = std::make_tuple(2030u, 6u, 15u, 12u, 0u, 0u);
        return true;
    }
};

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

std::string Octets(const Botan::X509_Certificate& certificate) {
    const auto der = certificate.BER_encode();
    return std::string(der.begin(), der.end());
}

// A vehicle key in set 0 and a contract in slot 3, the wrapper and the store
// handed to the proxy visitor as at start-up.
struct Bench {
    Bench() {
        token.SeedVehicle(0);
        token.SeedContract(3);
        pnc::pnc_common::info_dispatcher::CommonInfoDispatcher::instance().AddInfo(
            pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime, time);
        store->BuildAndCheck_InitTrustAnchor();
        store->BuildAndCheck_CertificatesX();
        store->BuildAndCheck_ContractsX();
        store->BuildAndCheck_VehicleData();
        store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_All);
        pnc_contr_certif_vis::CCHProxyActionsVisitor::instance().SetResourcesRef(wrapper, store);
    }

    bool quiet = ::setenv("PNC_LOG_LEVEL", "error", 0) == 0;
    FreshToken token;
    std::shared_ptr<FixedTime> time = std::make_shared<FixedTime>();
    std::shared_ptr<CCryptoLibraryWrapperBotan_new_NUVA> wrapper =
        std::make_shared<CCryptoLibraryWrapperBotan_new_NUVA>();
    std::shared_ptr<Store> store = std::make_shared<Store>(wrapper);
};

Bench& Shared() {
    static Bench bench;
    return bench;
}

void ContractInstallationIntoAnOccupiedSlot(benchmark::State& state) {
    auto& bench = Shared();
    const auto& pki = bench.token.Pki();
    const auto [peer, encrypted] = EncryptContractKey(bench.token);
    const std::vector<std::string> chain = {Octets(pki.Certificate(PkiRole::Contract)),
                                            Octets(pki.Certificate(PkiRole::MoSubCa2)),
                                            Octets(pki.Certificate(PkiRole::MoSubCa1))};
    for (auto _ : state) {
        auto action = pnc_contr_certif_act::CCHAct_InstallContract::make()
                          ->contr_memory_idx(3)
                          .contr_signature_crt_chain(chain)
                          .contr_signature_encrypted_pk(encrypted)
                          .dh_public_key(peer)
                          .emaid(pnc::provisioning::TestPki::kContractEmaid)
                          .TakeAction();
        if (!action->Execute()) {
            state.SkipWithError("installation failed");
        }
    }
}
BENCHMARK(ContractInstallationIntoAnOccupiedSlot)->Unit(benchmark::kMillisecond);

// The crypto wrapper's key-unwrap benchmark: one token object created.
void ContractKeyAgreementAndUnwrap(benchmark::State& state) {
    auto& bench = Shared();
    const auto [peer, encrypted] = EncryptContractKey(bench.token);
    const pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(bench.wrapper);
    for (auto _ : state) {
        unsigned long handle = 0;
        if (!bench.wrapper->DeriveSessionDiffieHellmanKey("5_80", peer, handle) ||
            !bench.wrapper->UnwrapAsymetricPrivateKey(encrypted, "5_60", handle)) {
            state.SkipWithError("unwrap failed");
        }
        state.PauseTiming();
        bench.wrapper->RemovePrivateKeyFromStore("5_60");
        state.ResumeTiming();
    }
}
BENCHMARK(ContractKeyAgreementAndUnwrap)->Unit(benchmark::kMillisecond);

// The three certificates of a slot written (and removed untimed).
void ContractCertificateWrites(benchmark::State& state) {
    auto& bench = Shared();
    const auto& pki = bench.token.Pki();
    const pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(bench.wrapper);
    for (auto _ : state) {
        if (!bench.wrapper->AddNewCrtX509ToStore(pki.Certificate(PkiRole::Contract), "5_50", "EMAID") ||
            !bench.wrapper->AddNewCrtX509ToStore(pki.Certificate(PkiRole::MoSubCa2), "5_40", "") ||
            !bench.wrapper->AddNewCrtX509ToStore(pki.Certificate(PkiRole::MoSubCa1), "5_30", "")) {
            state.SkipWithError("writing failed");
        }
        state.PauseTiming();
        bench.wrapper->RemoveListOfCrtX509FromStore_ByLabel({"5_30", "5_40", "5_50"});
        state.ResumeTiming();
    }
}
BENCHMARK(ContractCertificateWrites)->Unit(benchmark::kMillisecond);

// The slot's four objects removed (and written again untimed).
void ContractSlotRemoval(benchmark::State& state) {
    auto& bench = Shared();
    const pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(bench.wrapper);
    for (auto _ : state) {
        state.PauseTiming();
        bench.token.SeedContract(0);
        state.ResumeTiming();
        if (!bench.wrapper->RemoveListOfCrtX509FromStore_ByLabel({"5_30", "5_40", "5_50"}) ||
            !bench.wrapper->RemoveListOfPrivateKeyFromStore_ByLabel({"5_60"})) {
            state.SkipWithError("removal failed");
        }
    }
}
BENCHMARK(ContractSlotRemoval)->Unit(benchmark::kMillisecond)->Iterations(20);

void ContractRefresh(benchmark::State& state) {
    auto& bench = Shared();
    for (auto _ : state) {
        bench.store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_Contracts);
    }
}
BENCHMARK(ContractRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
