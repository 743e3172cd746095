/*
 * Puts the two asynchronous setters under load and stops them in the middle of their work, with
 * the adapter made slow or silent by its start options. A set is answered first and pushed to the
 * adapter later by a worker, so the outcome of a push is read elsewhere: from the lines the
 * adapter prints and from the log lines in capture. The tests compare these counts with the
 * answers the proxy received. Some call StopFieldThreads themselves, to time it or to see its
 * place in the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "auth_service/CField_tlsRootCaCertificateInformations.h"
#include "auth_service/CField_vehicleCertificates.h"
#include "tests/auth_service/PushCounter.h"
#include "tests/auth_service/SetterFixture.h"
#include "tests/common/ThreadCount.h"

namespace {

using namespace pnc::auth_test;
using namespace std::chrono_literals;
using pnc::test::BoundedThread;
using pnc::test::Eventually;
using Bytes = std::vector<std::uint8_t>;
using Challenges = PlugAndChargeAuth::signChallenges::FieldType;
using Reports = PlugAndChargeAuth::reportUnknownRootCertificates::FieldType;

// These texts have to match the fields' log lines letter for letter. kSigned and kReported are
// completed with SUCCESSFULLY or FAILED where they are counted.
const std::string kExceptions = "CField_signChallenges::FieldSetterHandle exceptions";
const std::string kSigned = "CField_signChallenges::FieldSetterHandle() SingChallenge process report -> data sent: ";
const std::string kReported =
    "CField_reportUnknownRootCertificates::ProcessUnknownRootCertificateReceived -> data sent: ";

// Its 32 bytes are within the size the field accepts. Each call builds an equal value, so a fresh
// one can serve as the expected answer.
Challenges VehicleChallenge() {
    DT_signChallenges_struct element;
    element.signatureType = DT_PlugAndChargeAuth_signChallenges_signatureType::privateSignature;
    element.data = Bytes(32, 0x17);
    return {element};
}

// Filler bytes are enough as a certificate here, because these tests count answers and pushes and
// ignore the response code.
Reports Report() {
    DT_reportUnknownRootCertificates_struct element;
    element.certificate = Bytes(100, 0x30);
    element.evseId = Bytes{'E'};
    return {element};
}

int ThreadCount() { return static_cast<int>(pnc::test::ThreadsOfThisProcess()); }

using SettersBounds = Setter_fixture;

// A burst of sets against a slow adapter: the threads stay bounded, every request the queue takes ends
// in one push, the others are answered with an error, and later sets work again.
TEST_F(SettersBounds, ABurstAgainstASlowAdapter) {
    // The delay has to stay below the adapter client's reply timeout, or the pushes would end as
    // FAILED.
    auto adapter = StartAdapter({"--delay-ms", "200"});
    PushCounter pushes(*adapter, "signChallenges");
    auto& proxy = service.Proxy();
    // One whole round first, so that the connections of both sides and their threads exist.
    GetWithin(proxy.signChallenges.Set(VehicleChallenge()));
    ASSERT_TRUE(Eventually([&] { return capture.Count(kSigned + "SUCCESSFULLY") == 1; }));
    std::atomic<int> most{0};
    std::atomic<bool> sampling{true};
    BoundedThread sampler([&] {
        while (sampling) {
            // No other thread writes most, so the separate load and store lose no update.
            most = std::max(most.load(), ThreadCount());
            std::this_thread::sleep_for(1ms);
        }
    });
    // Taken after the sampler was created, so that its own thread is not charged to the burst.
    const int before = ThreadCount();
    constexpr int kBurst = 300;
    // The futures are collected and read only after the last Set, so that the requests pile up in
    // the queue.
    std::vector<nuva::com::Future<Challenges>> answers;
    for (int i = 0; i < kBurst; ++i) {
        answers.push_back(proxy.signChallenges.Set(VehicleChallenge()));
    }
    int answered = 0;
    int failed = 0;
    for (auto& answer : answers) {
        // An answer that misses the limit counts neither as answered nor as failed, so the sums
        // below no longer add up to 300.
        if (answer.wait_for(kSetReplyTimeout) == std::future_status::ready) {
            try {
                answered += answer.get() == VehicleChallenge() ? 1 : 0;
            } catch (const std::exception&) {
                ++failed;
            }
        }
    }
    // With 100 refusals, for example, 100 answers fail and 200 succeed, the adapter counts 201
    // pushes with the warm-up round, and the last set makes it 202.
    const int refused = static_cast<int>(capture.Count(kExceptions));
    EXPECT_GT(refused, 0) << "the burst outran the queue";
    EXPECT_EQ(failed, refused) << "a set that cannot be queued is answered with an error";
    EXPECT_EQ(answered, kBurst - refused) << "every other set is answered with its request";
    EXPECT_TRUE(Eventually([&] { return pushes.Count() == 1 + answered; }, 60s))
        << pushes.Count() << " pushes, " << answered << " answered";
    // The adapter prints a push on arrival, but the success line needs its delayed reply, so the
    // log is awaited separately.
    EXPECT_TRUE(
        Eventually([&] { return static_cast<int>(capture.Count(kSigned + "SUCCESSFULLY")) == 1 + answered; }));
    // The checks since the sampler's start are EXPECTs, which do not return early and leave its
    // loop running.
    sampling = false;
    sampler.Join(5s);
    EXPECT_LE(most - before, 64 + 16) << "the layer's pool and this field's workers at most";

    EXPECT_EQ(GetWithin(proxy.signChallenges.Set(VehicleChallenge())), VehicleChallenge());
    EXPECT_TRUE(Eventually([&] { return pushes.Count() == 2 + kBurst - refused; }, 10s)) << "later sets work again";
}

// A stop while the adapter never answers returns once the running push has timed out; work not yet
// begun is dropped.
TEST_F(SettersBounds, StopWithASilentAdapterIsBounded) {
    auto adapter = StartAdapter({"--answer", "never"});
    auto& proxy = service.Proxy();
    // The sets are answered although no push ever is, so all five requests are in before the stop.
    for (int i = 0; i < 5; ++i) {
        GetWithin(proxy.signChallenges.Set(VehicleChallenge()));
    }
    ASSERT_TRUE(adapter->ReadLine().has_value()) << "the first push reached the adapter";
    const auto start = std::chrono::steady_clock::now();
    challenges->StopFieldThreads();
    // One reply timeout plus a margin: waiting out all five pushes in turn would take five
    // timeouts.
    EXPECT_LE(std::chrono::steady_clock::now() - start, kReplyTimeout + 1s);
    EXPECT_EQ(adapter->ReadLine(300ms), std::nullopt) << "the queued workers pushed nothing";
    EXPECT_EQ(capture.Count(kSigned + "FAILED"), 1u);
}

// A stop while a worker is in its push returns after that push.
TEST_F(SettersBounds, StopWaitsForTheRunningPush) {
    auto adapter = StartAdapter({"--delay-ms", "300"});
    GetWithin(service.Proxy().signChallenges.Set(VehicleChallenge()));
    // The line arrives before the delayed reply, so the stop below falls into the running push.
    ASSERT_TRUE(adapter->ReadLine().has_value());
    challenges->StopFieldThreads();
    std::vector<std::string> order;
    for (const auto& line : capture.Lines()) {
        if (line.text == kSigned + "SUCCESSFULLY" ||
            line.text == "CField_signChallenges::StopFieldThreads SUCCESSFULLY") {
            order.push_back(line.text);
        }
    }
    // An early return would put the stop's line first or leave the push's line out.
    EXPECT_EQ(order, (std::vector<std::string>{kSigned + "SUCCESSFULLY",
                                               "CField_signChallenges::StopFieldThreads SUCCESSFULLY"}));
}

// Three reports are answered at once while each push takes 50 ms; all three must still arrive, and
// the stop must leave no worker that logs after it.
TEST_F(SettersBounds, QuickReportsArePushedOneAfterAnother) {
    auto adapter = StartAdapter({"--delay-ms", "50"});
    auto& proxy = service.Proxy();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetWithin(proxy.reportUnknownRootCertificates.Set(Report())), Report());
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(NextPush(*adapter, "reportUnknownRootCertificates").has_value()) << i;
    }
    ASSERT_TRUE(Eventually([&] { return capture.Count(kReported + "SUCCESSFULLY") == 3; }));
    reports->StopFieldThreads();
    EXPECT_EQ(capture.Lines().back().text, "CField_reportUnknownRootCertificates::StopFieldThreads SUCCESSFULLY");
}

// Workers of both setters and Gets of other fields at once: every answer whole, the step in range.
TEST_F(SettersBounds, WorkersOfBothFieldsWhileOtherFieldsAnswer) {
    auto adapter = StartAdapter();
    PushCounter pushes(*adapter, "signChallenges");
    auto& skeleton = service.skeleton;
    // The fixture builds only the two setters, so the fields that answer the Gets are made here.
    pnc::pnc_service::pnc_auth::CField_vehicleCertificates vehicle(skeleton.vehicleCertificates, machine, handler);
    pnc::pnc_service::pnc_auth::CField_tlsRootCaCertificateInformations information(
        skeleton.tlsRootCaCertificateInformations, machine, handler);
    auto& proxy = service.Proxy();
    std::atomic<int> odd{0};
    std::atomic<bool> stepInRange{true};
    BoundedThread signer([&] {
        for (int i = 0; i < 30; ++i) {
            odd += GetWithin(proxy.signChallenges.Set(VehicleChallenge())) == VehicleChallenge() ? 0 : 1;
        }
    });
    BoundedThread reporter([&] {
        for (int i = 0; i < 30; ++i) {
            odd += GetWithin(proxy.reportUnknownRootCertificates.Set(Report())) == Report() ? 0 : 1;
        }
    });
    BoundedThread getter([&] {
        for (int i = 0; i < 60; ++i) {
            const auto certificate = GetWithin(proxy.vehicleCertificates.Get());
            const auto summary = GetWithin(proxy.tlsRootCaCertificateInformations.Get());
            // Checks that an errorCode is present, whatever its value; a Get in mid-sequence may
            // carry any code.
            odd += certificate.size() == 1 && certificate.front().errorCode && summary.size() == 1 ? 0 : 1;
            stepInRange = stepInRange && static_cast<int>(StepNow()) <= 5;
        }
    });
    // The joins come before the checks, so odd and stepInRange are final when read.
    signer.Join(60s);
    reporter.Join(60s);
    getter.Join(60s);
    EXPECT_EQ(odd, 0);
    EXPECT_TRUE(stepInRange);
    EXPECT_TRUE(Eventually([&] { return pushes.Count() == 30; }, 30s));
}

}  // namespace
