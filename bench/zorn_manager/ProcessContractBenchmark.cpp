// ProcessContract on a file-backed SoftHSM2 token of its own (in TMPDIR),
// for information: a response of pnc-exi's contract backend for the token's
// vehicle stored in "cdn", decoded, checked by the three validation actions
// and installed into contract slot 3, which it occupies from the second round
// on. Wall time: the token works in its own process state, not on this thread
// alone.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <botan/system_rng.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/CAuthenticationTimerSubject.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "certificate_handler/CContractsCertificatesHandler.h"
#include "crypto/CCH_ImplementationApi_BotanNUVA.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "diagnostics/DiagInterfaceImpl.h"
#include "tests/crypto/FixedAuthenticTime.h"
#include "tools/pnc-exi/ContractBackend.h"
#include "tools/pnc-provision/FreshToken.h"
#include "zorn_manager/CZornManager.h"
#include "zorn_manager/ContractsHandler.h"
#include "zorn_manager/FactoryResetsHandler.h"
#include "zorn_manager/GeneralHandler.h"
#include "zorn_manager/RootCaHandler.h"
#include "zorn_manager/StatusHandler.h"
#include "zorn_manager/StatusHandlerWrapper.h"
#include "zorn_manager/UnknownRootcaHandler.h"
#include "zorn_manager/VehCertsHandler.h"
#include "zorn_model/MergedServer.h"
#include "zorn_model/cdn/CCDNService.h"

namespace {

using namespace pnc::pnc_service::pnc_contr_certif;
using pnc::pnc_common::FixedAuthenticTime;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
using Store = pnc_contr_certif_impl_botan_nuva::CCH_ImplementationApi_BotanNUVA;
namespace handlers = pnc::pnc_zorn::resource_handlers;

using pnc::provisioning::PkiRole;

// The token seeded with the test PKI's vehicle and V2G root, the credential
// store and the contract certificate handler as at start-up, and a manager
// with a serving store.
struct Bench {
    Bench() {
        ::setenv("PNC_ETC_DIR", token.Directory().c_str(), 1);
        std::ofstream(token.Directory() + "/cdn_conf.json") << R"({"port":0})";
        token.SeedVehicle(0);
        token.SeedRootCertificate(true, 0, token.Pki().Certificate(PkiRole::V2gRootCa));
        store->BuildAndCheck_InitTrustAnchor();
        store->BuildAndCheck_CertificatesX();
        store->BuildAndCheck_ContractsX();
        store->BuildAndCheck_VehicleData();
        store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_All);
        pnc_contr_certif_vis::CCHProxyActionsVisitor::instance().SetResourcesRef(wrapper, store);

        const auto merged = std::make_shared<pnc::pnc_zorn::merged_zorn::MergedServer>();
        cdn->StartServer();
        manager = std::make_shared<pnc::pnc_zorn::mngr::CZornManager>(pnc::pnc_zorn::mngr::CZornManager::Parts{
            cdn, merged, std::make_shared<handlers::RootCaHandler>(), std::make_shared<handlers::ContractsHandler>(),
            std::make_shared<handlers::VehCertsHandler>(), std::make_shared<handlers::GeneralHandler>(),
            std::make_shared<handlers::UnknownRootcaHandler>(), std::make_shared<handlers::FactoryResetsHandler>(),
            std::make_shared<handlers::StatusHandler>(std::make_shared<handlers::StatusHandlerWrapper>(merged))});
        PNC_ELEMENT_TYPE element = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
        manager->SetElementRef(element, handler);
        PNC_COMPONENT_TYPE kind = PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface;
        manager->SetComponentRef(kind, std::make_shared<pnc::diag::DiagInterfaceImpl>());
    }
    ~Bench() { cdn->StopServer(); }

    bool quiet = ::setenv("PNC_LOG_LEVEL", "error", 0) == 0;
    pnc::provisioning::FreshToken token;
    // Registered before anything reads the time: the dispatcher keeps its first reading for a while.
    std::shared_ptr<FixedAuthenticTime> time =
        FixedAuthenticTime::Install(FixedAuthenticTime::Time{2030, 6, 15, 12, 0, 0});
    std::shared_ptr<pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA> wrapper =
        std::make_shared<pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA>();
    std::shared_ptr<Store> store = std::make_shared<Store>(wrapper);
    std::shared_ptr<CContractsCertificatesHandler> handler = std::make_shared<CContractsCertificatesHandler>(
        wrapper, store, std::make_shared<pnc::pnc_service::pnc_auth_timer::CAuthenticationTimerSubject>());
    std::shared_ptr<pnc::pnc_zorn::cdn::CCDNService> cdn = std::make_shared<pnc::pnc_zorn::cdn::CCDNService>();
    std::shared_ptr<pnc::pnc_zorn::mngr::CZornManager> manager;
};

void ProcessContract(benchmark::State& state) {
    Bench bench;
    const auto response =
        pnc::tools::ContractBackend(bench.token.Pki(), Botan::system_rng())
            .Issue(bench.token.Pki().Certificate(PkiRole::Vehicle), pnc::provisioning::TestPki::kContractEmaid);
    const std::string bytes(response.exi.begin(), response.exi.end());
    for (auto _ : state) {
        state.PauseTiming();
        const std::string location = bench.manager->StoreCertificateToCdn(bytes);
        const auto contract = ZornServer::PncContractObject::Make("3", ara::rest::Uuid::MakeV4(),
                                                                                ara::rest::Uri());
        state.ResumeTiming();
        if (!bench.manager->ProcessContract(contract, location)) {
            state.SkipWithError("the response was not installed");
        }
    }
}
BENCHMARK(ProcessContract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
