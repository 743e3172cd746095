// Reports from the charging side and client answers over HTTP at the same
// time, with waits short enough to run out meanwhile, and the manager's stop
// in the middle of it. Run again under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/ReportingBench.h"

namespace {

using pnc::test::BoundedThread;
using pnc::test::ReportingBench;
using namespace std::chrono_literals;

// Two reporters and two clients work in parallel first; then the manager is stopped while one of
// each still runs. No single answer is asserted along the way, as the interleaving differs from
// run to run. What must hold at the end is the agreement between published elements, certificate
// store entries and slot records.
TEST(UnknownRootCaConcurrency, ReportsAndClientAnswersInParallelKeepSlotsElementsAndRecordsInStep) {
    ReportingBench bench(ReportingBench::RealHandler(30ms, 10ms));
    // Fourteen ids compete for ten slots, so reports also replace certificates. "0" and "" never
    // match an earlier certificate, while a repeated letter overrides its own.
    const std::vector<std::string> evseIds{"0", "", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
    const std::vector<std::string> states{"successful", "failed", "failedTimeoutCuZep", "pending"};
    std::atomic<int> accepted{0};

    const auto reporter = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int round = 0; round < 40; ++round) {
            bench.Report(evseIds[random() % evseIds.size()], "bytes " + std::to_string(round), random() % 2 == 0);
        }
    };
    // An answer other than 200 is no failure here: the element may have been replaced, or have
    // left "pending", since the list was fetched.
    const auto client = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int round = 0; round < 25; ++round) {
            const auto elements = bench.Elements();
            if (elements.empty()) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            const auto& element = elements[random() % elements.size()];
            if (bench.SetReportingState(*element, states[random() % states.size()]).status == 200) {
                ++accepted;
            }
        }
    };
    {
        BoundedThread reporterA([&] { reporter(1); });
        BoundedThread reporterB([&] { reporter(2); });
        BoundedThread clientA([&] { client(3); });
        BoundedThread clientB([&] { client(4); });
        reporterA.Join(120s);
        reporterB.Join(120s);
        clientA.Join(120s);
        clientB.Join(120s);
    }
    // Guards against a run in which the clients never got through and the follow-ups were not
    // exercised.
    EXPECT_GT(accepted, 0);

    // The stop while clients still answer and the charging side still reports.
    std::atomic<bool> going{true};
    BoundedThread lateReports([&] {
        while (going) {
            bench.Report("M", "late", true);
        }
    });
    BoundedThread lateClient([&] {
        while (going) {
            for (const auto& element : bench.Elements()) {
                bench.SetReportingState(*element, "failed");
            }
        }
    });
    std::this_thread::sleep_for(100ms);
    // The stop has to return while both loops still run, since they are told to end only
    // afterwards.
    BoundedThread stop([&] { bench.TheManager().Stop(); });
    stop.Join(30s);
    going = false;
    lateReports.Join(60s);
    lateClient.Join(60s);
    EXPECT_FALSE(bench.Report("N", "after the stop", true));

    const auto elements = bench.Elements();
    EXPECT_LE(elements.size(), 10u);
    std::set<std::string> names;
    for (const auto& element : elements) {
        EXPECT_TRUE(names.insert(element->GetName()).second) << element->GetName();
        EXPECT_NE(bench.TheManager().GetCertificate(ReportingBench::CdnUri(*element)), nullptr);
    }
    // Comparing the two truths catches a record left without its element as well as an element
    // without its record.
    for (int slot = 0; slot < 10; ++slot) {
        EXPECT_EQ(bench.IsStored("UCR_SLOT_" + std::to_string(slot)), names.count("slotID" + std::to_string(slot)) == 1)
            << slot;
    }
}

}  // namespace
