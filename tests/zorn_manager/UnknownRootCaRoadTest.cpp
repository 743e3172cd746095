// The road of an unknown root CA report through the zorn manager as pnc-app
// wires it: routine 2 of the adapter client, the general handler's switch,
// the unknown root CA handler and its reporter, a restart over the same
// key-value store, and the manager's stop.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "platform/log/Logging.h"
#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/ReportingBench.h"
#include "zorn_manager/CertificatesResource.h"
#include "zorn_manager/UnknownRootcaHandler.h"

namespace {

using pnc::pnc_service::ucr::CertificatesResource;
using pnc::pnc_service::ucr::PersistencyCertificate;
using pnc::test::Eventually;
using pnc::test::ReportingBench;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// Both waits are a minute long, far beyond the run of a test, so the reporter's timed steps don't
// come due while a test checks states and counts.
std::shared_ptr<ReportingBench::Handler> LongWaits() { return ReportingBench::RealHandler(60s, 60s); }

// Puts a recording double in the real handler's place, so that a test can fill the store itself
// before a real handler comes with the restart. The journal is made here and not handed out,
// because the test doesn't read it.
std::shared_ptr<ReportingBench::Handler> Recording() {
    return std::make_shared<pnc::test::RecordingUnknownRootcaHandler>(std::make_shared<pnc::test::Journal>());
}

// The last argument of Report picks the root type: false gives peRoot, true gives v2gRoot. The
// test reports before and after a client changes the switch, so both settings act on the same
// running handler.
TEST(UnknownRootCaRoad, TheRoutinePublishesWhatTheClientsSwitchAllows) {
    // Must exist before the bench, because the initialisation line checked below is logged while
    // the bench is being built.
    ara::log::CaptureSink capture;
    ReportingBench bench(LongWaits());
    EXPECT_TRUE(capture.Contains("Initialize UnknownRootCACertReporter"));
    ASSERT_TRUE(bench.Report("DE*ABC*E1", "root bytes", false));
    ASSERT_EQ(bench.Elements().size(), 1u);
    EXPECT_EQ(bench.Elements().front()->GetRootCaTypeInformation(), "peRoot");
    EXPECT_EQ(bench.Elements().front()->GetEvseid(), "DE*ABC*E1");
    for (const auto& line : {"[Zorn_Mngr] UCR: START callback", "START: UCR Reporting", "END: UCR Reporting"}) {
        EXPECT_TRUE(capture.Contains(line)) << line;
    }

    // A client switches the reporting of V2G roots only.
    std::string switchUri;
    // The control is found by name among the server's elements, and its own URI is put behind the
    // bench's base to get the address to post to.
    for (const auto& control : bench.TheManager()
                                   .GetZornServer()
                                   ->GetPlugAndChargeCertificateAdministrationSwitchControls()
                                   ->GetSwitchControlObjects()) {
        if (control->GetName() == "rootCertificateReportUnknownState") {
            switchUri = bench.Base() + control->GetUri().ToString();
        }
    }
    ASSERT_EQ(pnc::test::JsonRequest("POST", switchUri, R"({"switchValue":"reportV2gRoot"})").status, 200);
    // The two reports for E2 differ only in the type flag, so the refusal can come only from the
    // switch. The count of 2 is E1, which the new setting leaves in place, plus the accepted E2;
    // the refused report adds no element.
    EXPECT_FALSE(bench.Report("DE*ABC*E2", "root bytes", false));
    EXPECT_TRUE(bench.Report("DE*ABC*E2", "root bytes", true));
    EXPECT_EQ(bench.Elements().size(), 2u);
}

// A, B and C take slots 0, 1 and 2. B is reported successfully and leaves, C is set to failed, and
// the restart must bring back A and C under their old slot numbers, without closing the gap at
// slot 1.
TEST(UnknownRootCaRoad, ARestartRestoresTheSlotsInOrderWithNewIdsAndReferences) {
    ReportingBench bench(LongWaits());
    for (const auto& evseId : {"A", "B", "C"}) {
        ASSERT_TRUE(bench.Report(evseId, std::string("bytes of ") + evseId, std::string(evseId) != "C"));
    }
    ASSERT_EQ(bench.SetReportingState(*bench.Elements()[1], "successful").status, 200);
    // The element goes some time after the request is answered. Without this wait, index 1 on the
    // next line could still be B instead of C.
    ASSERT_TRUE(Eventually([&] { return bench.Elements().size() == 2; }));
    ASSERT_EQ(bench.SetReportingState(*bench.Elements()[1], "failed").status, 200);
    // Taken just before the restart, to tell what must survive it (timestamp) from what must be
    // made anew (UUID and certificate reference).
    const auto before = bench.Elements();

    bench.Restart(LongWaits());
    const auto after = bench.Elements();
    ASSERT_EQ(after.size(), 2u);
    const Strings names{"slotID0", "slotID2"};
    const Strings evseIds{"A", "C"};
    const Strings types{"v2gRoot", "peRoot"};
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(evseIds[i]);
        EXPECT_EQ(after[i]->GetName(), names[i]);
        EXPECT_EQ(after[i]->GetEvseid(), evseIds[i]);
        EXPECT_EQ(after[i]->GetRootCaTypeInformation(), types[i]);
        // Holds for C too, which was failed before the restart: the reporting state starts over as
        // pending.
        EXPECT_EQ(after[i]->GetReportingState(), "pending");
        EXPECT_EQ(after[i]->GetTimestamp(), before[i]->GetTimestamp());
        EXPECT_NE(after[i]->GetUuid(), before[i]->GetUuid());
        const std::string uri = ReportingBench::CdnUri(*after[i]);
        EXPECT_NE(uri, ReportingBench::CdnUri(*before[i]));
        // The new reference must lead to the original bytes, which shows that the certificate
        // itself was published again and not just its element.
        const auto stored = bench.TheManager().GetCertificate(uri);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetBinaryData(), "bytes of " + evseIds[i]);
    }
    // Restored elements pass the same transition check and are followed the same way.
    EXPECT_EQ(bench.SetReportingState(*after[0], "pending").status, 403);
    EXPECT_EQ(bench.SetReportingState(*after[0], "successful").status, 200);
    EXPECT_TRUE(Eventually([&] { return bench.Elements().size() == 1; }));
    // Success removes the stored record along with the element, so another restart can't bring A
    // back. C's record in slot 2 stays.
    EXPECT_FALSE(bench.IsStored("UCR_SLOT_0"));
    EXPECT_TRUE(bench.IsStored("UCR_SLOT_2"));
}

// Plants seven records, five of them through the resource and one of those damaged afterwards,
// plus raw text in slot 1. Only slots 0 and 7 may come back, and one bad record must not keep a
// later good one from being restored.
TEST(UnknownRootCaRoad, StoredRecordsThatCannotBeRestoredAreDroppedAndTheRestRestores) {
    ReportingBench bench(Recording());
    {
        // The resource works on the current server by reference, so the block ends its life before
        // the restart.
        CertificatesResource resource(*bench.TheManager().GetZornServer(), bench.SharedManager(),
                                      ara::log::CreateLogger("UHND", "Plug and charge Contracts handler"));
        // The braces make the shift 64 bits wide; a plain 1 << 40 would overflow a 32-bit int. The
        // result, 1099511627776, lies far above the signed 32-bit maximum of 2147483647.
        const std::int64_t tooLate = std::int64_t{1} << 40;
        resource.save_crt_to_persistency("UCR_SLOT_0", {"A", "v2gRoot", 1000, "bytes A"});
        resource.save_crt_to_persistency("UCR_SLOT_3", {"B", "xyzRoot", 1000, "bytes B"});
        resource.save_crt_to_persistency("UCR_SLOT_5", {"C", "peRoot", tooLate, "bytes C"});
        // A negative time is no reason to drop a record: slot 7 is expected back with the
        // timestamp -5.
        resource.save_crt_to_persistency("UCR_SLOT_7", {"D", "peRoot", -5, "bytes D"});
        resource.save_crt_to_persistency("UCR_SLOT_8", {"E", "peRoot", 1000, "bytes E"});
    }
    bench.TheManager().SaveData("UCR_SLOT_1", "no archive at all");
    const std::string whole = bench.Stored("UCR_SLOT_8");
    // Cutting the last three bytes leaves a record that begins correctly but ends too early,
    // unlike slot 1, which is wrong from its first byte.
    bench.TheManager().SaveData("UCR_SLOT_8", whole.substr(0, whole.size() - 3));

    ara::log::CaptureSink capture;
    bench.Restart(LongWaits());
    // Records that can't be restored must not make the manager's start fail.
    EXPECT_TRUE(capture.Contains("[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY."));
    Strings restored;
    for (const auto& element : bench.Elements()) {
        restored.push_back(element->GetName() + " " + element->GetEvseid() + " " + element->GetTimestamp());
    }
    EXPECT_EQ(restored, (Strings{"slotID0 A 1000", "slotID7 D -5"}));
    for (const auto& key : {"UCR_SLOT_1", "UCR_SLOT_3", "UCR_SLOT_5", "UCR_SLOT_8"}) {
        // A dropped record is also deleted from the store, so the next start doesn't meet it
        // again.
        EXPECT_FALSE(bench.IsStored(key)) << key;
        std::size_t dropped = 0;
        for (const auto& line : capture.Lines()) {
            // rfind with position 0 matches only at the start of the text, which makes it a prefix
            // test. The reason after the comma is left open, as it may differ from record to
            // record.
            if (line.text.rfind(std::string("[UCR]Stored certificate ") + key + " dropped, ", 0) == 0) {
                EXPECT_EQ(line.level, ara::log::LogLevel::kError);
                ++dropped;
            }
        }
        EXPECT_EQ(dropped, 1u) << key;
    }
    EXPECT_TRUE(bench.IsStored("UCR_SLOT_0"));
    EXPECT_TRUE(bench.IsStored("UCR_SLOT_7"));
}

// B is put into the idle wait of 60 s, then the manager is stopped. A stop that returns within 5 s
// must have broken the wait off, not sat it out.
TEST(UnknownRootCaRoad, TheManagersStopEndsEveryWaitAndLaterReportsAreDiscarded) {
    ReportingBench bench(LongWaits());
    ASSERT_TRUE(bench.Report("A", "bytes", true));
    ASSERT_TRUE(bench.Report("B", "bytes", true));
    ara::log::CaptureSink capture;
    ASSERT_EQ(bench.SetReportingState(*bench.Elements()[1], "failed").status, 200);
    // The log line shows that the wait has begun; stopping earlier could miss the case under test.
    ASSERT_TRUE(Eventually([&] { return capture.Contains("[UCR]Wait for pncReportUnknownCert_IDLE_TIME_PnCS"); }));

    pnc::test::BoundedThread stop([&] { bench.TheManager().Stop(); });
    stop.Join(5s);
    EXPECT_FALSE(bench.Report("C", "bytes", true));
    EXPECT_TRUE(capture.Contains("[UCR]Reporting stopped. Discard certificate"));
    // Stopping takes no element away: A and B remain, and the late report of C adds none.
    EXPECT_EQ(bench.Elements().size(), 2u);
    // A wait ended by the stop must not be taken for one that ran out, which would set B back to
    // pending.
    EXPECT_FALSE(capture.ContainsFragment("Setting pending state after"));
}

// None of the handler's references is set before Init. Init, a report and Stop must still return
// normally, with exactly two error lines among them.
TEST(UnknownRootCaRoad, WithoutItsReferencesTheHandlerMakesNoReporter) {
    pnc::pnc_zorn::resource_handlers::UnknownRootcaHandler handler;
    ara::log::CaptureSink capture;
    handler.Init();
    pnc::pnc_service::ucr::CertificateData data{"A", "bytes", pnc::pnc_service::ucr::CertificateType::V2G_ROOT};
    EXPECT_EQ(handler.report_unknown_root_cert(data), pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored);
    handler.Stop();
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Failed to make UnknownRootCACertReporter");
    EXPECT_EQ(lines[0].level, ara::log::LogLevel::kError);
    EXPECT_EQ(lines[1].text, "UnknownRootCaCertReporter null ptr");
    EXPECT_EQ(lines[1].level, ara::log::LogLevel::kError);
    EXPECT_EQ(lines[1].context, "UHND");
}

}  // namespace
