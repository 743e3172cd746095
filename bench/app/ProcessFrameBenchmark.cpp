// The process frame: the first start of the persistence on an empty data
// folder, and the real pnc-app from SIGTERM to its exit.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/Persistence.h"
#include "tests/common/AppProcess.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/common/TemporaryDataDir.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using pnc::pnc_service::pnc_service_persistence::Persistence;

const bool kQuietLog = ::setenv("PNC_LOG_LEVEL", "error", 0) == 0;

// A new data folder each time: the storage is made, its 39 lifetime counters
// seeded and the component ready. Fsyncs cost what the folder's file system
// makes them cost (TMPDIR).
void FirstStartOfThePersistence(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<pnc::test::TemporaryDataDir>();
        state.ResumeTiming();
        {
            Persistence persistence;
            persistence.InitComponentsFactory();
        }
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstStartOfThePersistence)->Unit(benchmark::kMillisecond);

// The time from SIGTERM to the exit of a pnc-app that runs on a fresh token
// and data folder; the signal comes at a random point of the idle loop.
void SigtermToExitOfPncApp(benchmark::State& state) {
    // The start-up line that the wait looks for is an info line.
    ::setenv("PNC_LOG_LEVEL", "info", 1);
    pnc::provisioning::FreshToken token;
    // Ports of its own, so that a run never meets another process on the fixed ones.
    pnc::test::ScratchEtcDir etc;
    etc.WriteProductConfiguration();
    std::mt19937 random(37);
    for (auto _ : state) {
        pnc::test::TemporaryDataDir data;
        pnc::test::AppProcess app;
        if (!app.WaitForLine("Main Components Manager Init and Run result")) {
            state.SkipWithError("pnc-app did not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500 + random() % 500));
        const auto signalled = std::chrono::steady_clock::now();
        app.Signal(SIGTERM);
        const auto status = app.WaitForExit(std::chrono::seconds(30));
        const auto exited = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("pnc-app did not exit in order");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(exited - signalled).count());
    }
    ::setenv("PNC_LOG_LEVEL", "error", 1);
}
BENCHMARK(SigtermToExitOfPncApp)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
