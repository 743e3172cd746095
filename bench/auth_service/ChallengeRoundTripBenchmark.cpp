// The challenge round trip of the charging side: a signChallenges set on the
// PlugAndChargeAuth proxy until the adapter's stub has the signature, through
// the real provider, contract certificate handler, PlugAndChargeTrelAdapter
// client and a SoftHSM2 token, over the local transport, with the common
// elements built by the process's own builder; beside its floor, a raw token
// signature of a 32-octet digest and a plain field-set round trip, measured in
// the same run. Percentiles are counters in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/CCommonElementsBuilder.h"
#include "auth_service/CPnCAuthenticationService.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "certificate_handler/CContractsCertificatesHandler.h"
#include "clients/CPnCTrelAdapterClient.h"
#include "generated/plugandchargeauth/PlugAndChargeAuthProxy.h"
#include "generated/plugandchargetreladapter/PlugAndChargeTrelAdapter.h"
#include "platform/com/skeleton/Service_provider.h"
#include "platform/com/transport/Deployment.h"
#include "tests/app/KeepingElementsFactory.h"
#include "tests/auth_service/FakeStateMachinePnC.h"
#include "tests/crypto/FixedAuthenticTime.h"
#include "tests/platform/com/TestDeployment.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using namespace orvel::services::plugandchargeauth;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using Adapter = orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;

const char* const kInstance = "PlugAndChargeAuth_ProvidedSomeipServiceInstance";

// The charging-communication adapter: takes every signChallenges set, answers with it and notes its arrival.
class Adapter_stub {
public:
    Adapter_stub()
        : m_provider(Adapter::service_name, nuva::com::runtime::Instance_id("1"),
                     rin::com::cpp_binding::Method_call_processing_mode::parallel) {
        for (const std::uint16_t notifier :
             {Adapter::provideEvseids::Notify::event_id, Adapter::reportUnknownRootCertificates::Notify::event_id,
              Adapter::signChallenges::Notify::event_id}) {
            m_provider.AddEvent(notifier, true);
            m_provider.UpdateField(notifier, {0, 0, 0, 0});  // no elements
        }
        m_provider.AddFieldGetter(Adapter::provideEvseids::Get::method_id, Adapter::provideEvseids::Notify::event_id);
        m_provider.AddFieldGetter(Adapter::reportUnknownRootCertificates::Get::method_id,
                                  Adapter::reportUnknownRootCertificates::Notify::event_id);
        m_provider.AddFieldGetter(Adapter::signChallenges::Get::method_id, Adapter::signChallenges::Notify::event_id);
        const auto echo = [this](const Bytes& request, const rin::com::someip::Reply_channel& reply) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_received;
            }
            m_changed.notify_all();
            reply.SendResponse(request);
        };
        m_provider.AddMethod(Adapter::reportUnknownRootCertificates::Set::method_id);
        m_provider.SetMethodHandler(Adapter::reportUnknownRootCertificates::Set::method_id, echo);
        m_provider.AddMethod(Adapter::signChallenges::Set::method_id);
        m_provider.SetMethodHandler(Adapter::signChallenges::Set::method_id, echo);
        m_provider.Offer();
    }

    // Waits until `count` sets have arrived in all.
    bool WaitFor(long count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_received >= count; });
    }
    long Received() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    rin::com::someip::Service_provider m_provider;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_received = 0;
};

// The provider as the process wires it, with its neighbours, over one token of its own.
struct Provider_bench {
    Provider_bench() {
        token.SeedVehicle(0);
        if (!builder.Init()) {
            std::fputs("the common elements could not be built\n", stderr);
            std::abort();
        }
        wrapper = factory->wrapper;
        client->InitComponentsFactory();
        client->Run();
        PNC_ELEMENT_TYPE machineKind = PNC_ELEMENT_TYPE::E_PNC_ET_StateMachineAuthentication;
        PNC_ELEMENT_TYPE handlerKind = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
        PNC_COMPONENT_TYPE pncKind = PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC;
        PNC_COMPONENT_TYPE clientKind = PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient;
        handler = std::dynamic_pointer_cast<pnc::pnc_service::pnc_contr_certif::CContractsCertificatesHandler>(
            builder.Element(handlerKind));
        provider->SetElementRef(machineKind, builder.Element(machineKind));
        provider->SetElementRef(handlerKind, builder.Element(handlerKind));
        provider->SetComponentRef(pncKind, pnc);
        provider->SetComponentRef(clientKind, client);
        provider->InitComponentsFactory();
        provider->Run();
        const auto deployment = rin::com::someip::Deployment::Load();
        proxy = std::make_unique<proxy::PlugAndChargeAuthProxy>(
            rin::com::someip::Service_handle(*deployment.Find(PlugAndChargeAuth::service_name, kInstance)));
        // The client finds the adapter on a thread of its search.
        const auto deadline = Clock::now() + 10s;
        while (!client->Field_signChallenges_Set({}, false) && Clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
    }
    ~Provider_bench() {
        proxy.reset();
        provider->Stop();
        client->Stop();
        builder.EndAllStuffElements();
        pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis::CCHProxyActionsVisitor::instance().ResetResources();
    }

    static bool Deploy() {
        ::setenv("PNC_LOG_LEVEL", "error", 0);
        using pnc::test_service::Test_deployment;
        Test_deployment::Write(
            {Test_deployment::Service(PlugAndChargeAuth::service_name, kInstance, 25345, "unix:plugandchargeauth.sock"),
             Test_deployment::Service(Adapter::service_name, "1", 25346, "unix:plugandchargetreladapter.sock")},
            "\"discovery_interval_ms\":20");
        return true;
    }

    bool deployed = Deploy();
    pnc::provisioning::FreshToken token;
    std::shared_ptr<pnc::pnc_common::FixedAuthenticTime> time =
        pnc::pnc_common::FixedAuthenticTime::Install(std::make_tuple(2030u, 6u, 15u, 12u, 0u, 0u));
    std::shared_ptr<pnc::test::KeepingElementsFactory> factory = std::make_shared<pnc::test::KeepingElementsFactory>();
    // The wrapper, the store, the visitor's resources and the three elements, as the process builds them.
    pnc::pnc_common::CCommonElementsBuilder builder{factory};
    pnc::pnc_common::CCommonElementsFactory::CryptoWrapper wrapper;
    std::shared_ptr<pnc::pnc_service::pnc_contr_certif::CContractsCertificatesHandler> handler;
    std::shared_ptr<pnc::auth_test::FakeStateMachinePnC> pnc = std::make_shared<pnc::auth_test::FakeStateMachinePnC>();
    std::shared_ptr<pnc::pnc_service::pnc_trel_adapter::CPnCTrelAdapterClient> client =
        std::make_shared<pnc::pnc_service::pnc_trel_adapter::CPnCTrelAdapterClient>();
    Adapter_stub adapter;
    std::unique_ptr<pnc::pnc_service::pnc_auth::CPnCAuthenticationService> provider =
        std::make_unique<pnc::pnc_service::pnc_auth::CPnCAuthenticationService>();
    std::unique_ptr<proxy::PlugAndChargeAuthProxy> proxy;
};

Provider_bench& Shared() {
    static Provider_bench bench;
    return bench;
}

// The p50 and p99 of the samples in microseconds.
struct Percentiles {
    double p50 = 0;
    double p99 = 0;
};

Percentiles Of(std::vector<double> samples) {
    if (samples.empty()) {
        return {};
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(fraction * samples.size()))];
    };
    return {at(0.50), at(0.99)};
}

void Report(benchmark::State& state, const Percentiles& percentiles) {
    state.counters["p50_us"] = percentiles.p50;
    state.counters["p99_us"] = percentiles.p99;
}

// The floor's parts, kept for the round trip's ratios.
Percentiles g_signature;
Percentiles g_plainSet;

// Each step timed on its own; with a `sleep`, the thread sleeps that long (untimed) before each step.
template <typename Step>
std::vector<double> Timed(benchmark::State& state, Step step, std::chrono::microseconds sleep = 0us) {
    std::vector<double> samples;
    for (auto _ : state) {
        if (sleep.count() > 0) {
            std::this_thread::sleep_for(sleep);
        }
        const auto start = Clock::now();
        if (!step()) {
            state.SkipWithError("the step failed");
            break;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return samples;
}

void RawTokenSignatureOf32Octets(benchmark::State& state) {
    auto& bench = Shared();
    // One connection held, as a signing action of the handler holds one for its run.
    bench.wrapper->Connect_tee();
    const Bytes digest(32, 0xA5);
    g_signature = Of(Timed(state, [&] {
        Bytes data = digest;
        return bench.wrapper->SignData(data, "5_80", false);
    }));
    bench.wrapper->Disconnect_tee();
    Report(state, g_signature);
}
BENCHMARK(RawTokenSignatureOf32Octets)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Where the round trip's time goes: the same signature made after the thread slept, as the provider's worker
// makes it between challenges. Back to back the signature finds its caches warm; after a sleep it costs markedly
// more CPU, which the floor does not count.
void RawTokenSignatureAfterASleep(benchmark::State& state) {
    auto& bench = Shared();
    bench.wrapper->Connect_tee();
    const Bytes digest(32, 0xA5);
    const auto samples = Timed(
        state,
        [&] {
            Bytes data = digest;
            return bench.wrapper->SignData(data, "5_80", false);
        },
        500us);
    bench.wrapper->Disconnect_tee();
    Report(state, Of(samples));
}
BENCHMARK(RawTokenSignatureAfterASleep)->Iterations(500)->Unit(benchmark::kMicrosecond);

void PlainFieldSetRoundTrip(benchmark::State& state) {
    auto& bench = Shared();
    const PlugAndChargeAuth::udpDataLinkAcknowledgments::FieldType nothing;
    g_plainSet = Of(Timed(state, [&] {
        auto answer = bench.proxy->udpDataLinkAcknowledgments.Set(nothing);
        return answer.wait_for(10s) == std::future_status::ready && answer.get().size() == 1;
    }));
    Report(state, g_plainSet);
}
BENCHMARK(PlainFieldSetRoundTrip)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Where the round trip's time goes: the signature as the worker has it made, one action of the handler.
void HandlerChallengeSignature(benchmark::State& state) {
    auto& bench = Shared();
    const Bytes challenge(32, 0x5C);
    Report(state, Of(Timed(state, [&] {
               Bytes data = challenge;
               return bench.handler->SignChlg_SignTheCertificate(false, data);
           })));
}
BENCHMARK(HandlerChallengeSignature)->Iterations(200)->Unit(benchmark::kMicrosecond);

// Where else it may go: the use of the token connection that every action of the handler takes. Only a count
// while another use holds the connection; otherwise module, session and login are opened and closed each time.
void TokenConnectionUse(benchmark::State& state) {
    auto& bench = Shared();
    Report(state, Of(Timed(state, [&] {
               const bool connected = bench.wrapper->Connect_tee();
               bench.wrapper->Disconnect_tee();
               return connected;
           })));
}
BENCHMARK(TokenConnectionUse)->Iterations(200)->Unit(benchmark::kMicrosecond);

void ChallengeRoundTrip(benchmark::State& state) {
    auto& bench = Shared();
    datatypes::DT_signChallenges_struct challenge;
    challenge.signatureType = datatypes::DT_PlugAndChargeAuth_signChallenges_signatureType::privateSignature;
    challenge.data = Bytes(32, 0x5C);
    const PlugAndChargeAuth::signChallenges::FieldType request{challenge};
    const Percentiles roundTrip = Of(Timed(state, [&] {
        const long before = bench.adapter.Received();
        auto answer = bench.proxy->signChallenges.Set(request);
        return bench.adapter.WaitFor(before + 1) && answer.wait_for(10s) == std::future_status::ready;
    }));
    Report(state, roundTrip);
    const double floor = g_signature.p50 + 2 * g_plainSet.p50;
    if (floor > 0) {
        state.counters["floor_us"] = floor;
        state.counters["p50_ratio"] = roundTrip.p50 / floor;
        state.counters["p99_ratio"] = roundTrip.p99 / floor;
    }
}
BENCHMARK(ChallengeRoundTrip)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
