// The vehicle certificate handler entered from many threads at once: client
// updates over HTTP, the timers' expiries, the daily check and authentic-time
// events; and its Stop while expiries are pending. Joins are bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/BoundedThread.h"
#include "tests/common/Journal.h"
#include "tests/crypto/FixedAuthenticTime.h"
#include "tests/zorn_manager/FakeVehicleManager.h"
#include "tests/zorn_manager/RecordingStateMachine.h"
#include "tests/zorn_manager/VehicleDiagnostics.h"
#include "tests/zorn_model/RunningMergedServer.h"
#include "zorn_manager/VehCertsHandler.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType;
using pnc::pnc_zorn::resource_handlers::VehCertsHandler;
using Status = FakeVehicleManager::Status;

// Connects a real VehCertsHandler to a running server and to doubles that share one journal. The
// tests judge by that journal: once Stop has returned, its number of entries must not grow.
class VehCertsConcurrencyTest : public ::testing::Test {
protected:
    // The references are set before Init because Init already starts work: the stop test finds
    // journal entries as soon as this returns. A test may call it again for a second handler,
    // which then takes the first one's place in the manager.
    std::shared_ptr<VehCertsHandler> Started(VehCertsHandler::Periods periods) {
        auto handler = std::make_shared<VehCertsHandler>(periods);
        manager->handler = handler;
        handler->SetDiagRef(std::make_shared<VehicleDiagnostics>(journal));
        handler->SetManager(manager);
        handler->SetPNCStateMachineRef(std::make_shared<RecordingStateMachine>(journal));
        handler->SetCdnCertsRef(manager->certificates);
        handler->SetVehicleCertsRef(server.Merged().GetVehicleCertsContainer());
        handler->Init();
        return handler;
    }
    std::string ElementPath() const {
        return server.SharedMerged()->GetVehicleCertsContainer()->GetPncVehicleCertificateObjects().front()->GetUri().ToString();
    }

    // The order of these members matters: the manager's initialiser uses the server and the
    // journal, so both must be declared before it.
    RunningMergedServer server;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeVehicleManager> manager =
        std::make_shared<FakeVehicleManager>(server.SharedMerged()->GetZorn(), journal);
    // The fixed time makes validity independent of the day of the run. In the first test the
    // certificate ends on 10 June 2030, nine days after this time, so it is still valid but near
    // its end.
    std::shared_ptr<pnc_common::FixedAuthenticTime> time =
        pnc_common::FixedAuthenticTime::Install(pnc_common::FixedAuthenticTime::Time{2030, 6, 1, 12, 0, 0});
};

// Three threads enter the handler while its own timers of 2 to 5 ms expire. Single results aren't
// checked, since they depend on the interleaving; what counts is that the joins and the stop
// finish and that silence follows.
TEST_F(VehCertsConcurrencyTest, ClientsTimersChecksResetsAndTimeEventsTogether) {
    manager->vehicleData = true;
    manager->storedStatus = Status::PRESENT;
    // Renewals by every daily check, expiries every few milliseconds.
    manager->SetValidity({2029, 1, 1, 0, 0, 0}, {2030, 6, 10, 0, 0, 0});
    const auto handler = Started({5ms, 2ms, 3ms, 2ms});
    {
        BoundedThread clients([&] {
            const char* states[] = {"available", "failedTimeoutCuZepReq", "requestNew", "failedInvalidReq",
                                    "delete",    "failedRootCertContainerOutdated"};
            // With 24 rounds, each of the six states is sent four times. Even rounds carry a
            // certificate reference, so available, requestNew and delete come with one and the
            // three failed states without.
            for (int round = 0; round < 24; ++round) {
                const std::string reference = round % 2 == 0 ? manager->Store("chain") : "";
                std::string body = std::string(R"({"pncVehicleCertificateState":")") + states[round % 6] + "\"";
                if (!reference.empty()) {
                    body += R"(,"vehicleCertificateRef":")" + reference + "\"";
                }
                server.Request("POST", ElementPath(), body + "}");
            }
        });
        BoundedThread checks([&] {
            for (int round = 0; round < 100; ++round) {
                // Rounds 9, 19 and so on up to 99 reset, which makes 10 resets among 90 daily
                // checks.
                if (round % 10 == 9) {
                    handler->FactoryReset();
                } else {
                    handler->Update();
                }
                // Set after the call, so they act from the next round on. Creation is off in every
                // third round and installation in every odd one, so all four combinations occur
                // within six rounds.
                manager->creates = round % 3 != 0;
                manager->installs = round % 2 == 0;
            }
        });
        BoundedThread events([&] {
            for (int round = 0; round < 100; ++round) {
                handler->AuthentictimeMonitorUpdate(round % 2 == 0 ? EAuthentictimeEventType::EAuthentictimeEvent_NotAvailable
                                                                   : EAuthentictimeEventType::EAuthentictimeEvent_Available);
                // Stretches the events over at least 100 ms, so that many timer expiries fall
                // between them.
                std::this_thread::sleep_for(1ms);
            }
        });
        // The outside callers are finished before Stop, so afterwards only the handler's own
        // timers could still write to the journal.
        clients.Join();
        checks.Join();
        events.Join();
    }
    BoundedThread stop([&] { handler->Stop(); });
    stop.Join(5s);
    const auto entries = journal->Entries().size();
    // Twenty times the longest period of 5 ms, so a timer that outlived Stop would show up as a
    // new entry.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(journal->Entries().size(), entries) << "nothing runs after Stop";
}

TEST_F(VehCertsConcurrencyTest, StopDuringPendingExpiriesReturnsAtOnceAndNothingRunsAfterwards) {
    // Create and key-pair delay timers pending for a minute.
    const auto waiting = Started({60s, 60s, 60s, 60s});
    ASSERT_EQ(journal->Entries().empty(), false);
    BoundedThread stop([&] { waiting->Stop(); });
    // With timers a minute away, returning within 5 s means that Stop cancels them instead of
    // waiting for them.
    stop.Join(5s);

    // Expiries due while the stop comes.
    const auto due = Started({30ms, 30ms, 30ms, 30ms});
    // Stops about 5 ms before the 30 ms expiries. Thread scheduling decides which comes first, and
    // either order must end in silence.
    std::this_thread::sleep_for(25ms);
    due->Stop();
    const auto entries = journal->Entries().size();
    // Well past the 30 ms at which a surviving timer would have fired.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(journal->Entries().size(), entries);
}

}  // namespace
}  // namespace pnc::test
