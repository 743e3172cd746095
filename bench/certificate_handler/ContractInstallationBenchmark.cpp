// The contract installation end to end through the process-wide proxy
// visitor, beside its parts: the key agreement and unwrap (one token object
// created, as in the crypto wrapper's benchmarks), the three certificate
// writes, the removal of a slot's four objects and the contract refresh, all
// on one file-backed SoftHSM2 token of its own (in TMPDIR), so that the
// figures of one run compare.
#include <benchmark/benchmark.h>

#include <botan/system_rng.h>
#include <botan/x509cert.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "certificate_handler/CCHActBuilder_InstallContract.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "crypto/CCH_ImplementationApi_BotanNUVA.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "crypto/TeeConnectionScope.h"
#include "tests/crypto/FixedAuthenticTime.h"
#include "tools/pnc-exi/ContractKeyEncryption.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace pnc::pnc_service::pnc_contr_certif;
using pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA;
using pnc::pnc_common::FixedAuthenticTime;
using pnc::provisioning::FreshToken;
using pnc::provisioning::PkiRole;
using Store = pnc_contr_certif_impl_botan_nuva::CCH_ImplementationApi_BotanNUVA;
using Bytes = std::vector<std::uint8_t>;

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
        store->BuildAndCheck_InitTrustAnchor();
        store->BuildAndCheck_CertificatesX();
        store->BuildAndCheck_ContractsX();
        store->BuildAndCheck_VehicleData();
        store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_All);
        pnc_contr_certif_vis::CCHProxyActionsVisitor::instance().SetResourcesRef(wrapper, store);
    }

    bool quiet = ::setenv("PNC_LOG_LEVEL", "error", 0) == 0;
    FreshToken token;
    std::shared_ptr<FixedAuthenticTime> time =
        FixedAuthenticTime::Install(FixedAuthenticTime::Time{2030, 6, 15, 12, 0, 0});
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
    // The backend's side in software: the test PKI's contract key encrypted for its vehicle key.
    const auto [peer, encrypted] = pnc::tools::ContractKeyEncryption::Encrypt(
        pki.Key(PkiRole::Vehicle), pki.Key(PkiRole::Contract), Botan::system_rng());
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
    // The backend's side in software: the test PKI's contract key encrypted for its vehicle key.
    const auto [peer, encrypted] = pnc::tools::ContractKeyEncryption::Encrypt(
        bench.token.Pki().Key(PkiRole::Vehicle), bench.token.Pki().Key(PkiRole::Contract), Botan::system_rng());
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
