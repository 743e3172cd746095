// The vehicle certificate handler over a stand-in of the manager: its
// element served by the real main server (curl is the client), the real
// certificates resource of "cdn", authentic time from a fixed provider and
// periods short enough for the retries to run out within a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/CaptureSink.h"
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
using Strings = std::vector<std::string>;

// Noon on this day is what every distance to a date in the tables is counted from: thirty days
// ahead is 1 July 2030. Moving it means moving the expiration dates of the renewal cases too.
const pnc_common::FixedAuthenticTime::Time kToday{2030, 6, 1, 12, 0, 0};

// Periods that never run out within a test.
VehCertsHandler::Periods Long() { return {60s, 60s, 60s, 60s}; }

// The handler under test is real; the manager, diagnostics and state machine around it write into
// one shared journal, so a test reads what the handler did as entries such as "create", "status
// 2", "event 1" or "diag ... 1" and what it shows as the element's fields. A test sets up the
// manager first, then calls Start, then acts as a client through Post or calls the handler
// directly.
class VehCertsHandlerTest : public ::testing::Test {
protected:
    // The body of a destructor runs before any member is destroyed, so the handler is stopped
    // while the manager, journal and server it works with still exist. A test that never called
    // Start has no handler to stop.
    ~VehCertsHandlerTest() override {
        if (handler) {
            handler->Stop();
        }
    }

    // The four periods are, in order, the wait for an answer to a container, the idle wait before
    // the retry after a failure answer, the key-pair installation delay and the idle wait after a
    // failed creation. A test shortens just those it wants to see run out; the others stay at 60 s
    // and cannot interfere. A stored container, a validity or a missing time has to be set before
    // this call.
    void Start(Status stored, bool vehicleData, VehCertsHandler::Periods periods = Long()) {
        manager->storedStatus = stored;
        manager->vehicleData = vehicleData;
        handler = std::make_shared<VehCertsHandler>(periods);
        manager->handler = handler;
        handler->SetDiagRef(diagnostics);
        handler->SetManager(manager);
        handler->SetPNCStateMachineRef(stateMachine);
        handler->SetCdnCertsRef(manager->certificates);
        handler->SetVehicleCertsRef(server.Merged().GetVehicleCertsContainer());
        // Comes last because the handler acts on the stored status and the token in here, with the
        // references set above. The work is done when the call returns: the tests read State()
        // right after Start without waiting.
        handler->Init();
    }
    // A fresh manager, journal and element for the next case of a table.
    void Reset() {
        // The handler of the case before is stopped first, since the lines below replace the
        // journal and the manager it has been working with.
        if (handler) {
            handler->Stop();
        }
        // Element() takes the front object of the container, so the element of the case before has
        // to go, or the next case would read and update that one.
        for (const auto& element : server.Merged().GetVehicleCertsContainer()->GetElements()) {
            server.Merged().GetVehicleCertsContainer()->Remove(element->GetUuid());
        }
        // KeyPairDelayRanOut searches all captured lines; a "timer expired" left over from an
        // earlier case would answer it at once.
        capture.Clear();
        // The new journal comes before the three objects that are given it, so that they all write
        // into the same one and the counts start from zero. The authentic time is not touched here
        // and stays as the test last installed it.
        journal = std::make_shared<Journal>();
        manager = std::make_shared<FakeVehicleManager>(server.SharedMerged()->GetZorn(), journal);
        diagnostics = std::make_shared<VehicleDiagnostics>(journal);
        stateMachine = std::make_shared<RecordingStateMachine>(journal);
    }
    // Valid only after Start: before it, or after Reset, the container has no element and front()
    // would have nothing to return.
    std::shared_ptr<ZornServer::PncVehicleCertificateObject> Element() const {
        return server.SharedMerged()->GetVehicleCertsContainer()->GetPncVehicleCertificateObjects().front();
    }
    std::string State() const { return Element()->GetPncVehicleCertificateState(); }
    // A client's update of the element; the answer's status.
    int Post(const std::string& state, const std::string& reference = "") const {
        // The closing brace is added in the request below. Post("available", "X") sends
        // {"pncVehicleCertificateState":"available","vehicleCertificateRef":"X"}; without a
        // reference the field is left out, not sent empty. Nothing is escaped, so neither argument
        // may hold a quotation mark.
        std::string body = R"({"pncVehicleCertificateState":")" + state + "\"";
        if (!reference.empty()) {
            body += R"(,"vehicleCertificateRef":")" + reference + "\"";
        }
        return server.Request("POST", Element()->GetUri().ToString(), body + "}").status;
    }
    std::size_t Count(const std::string& entry) const { return journal->Count(entry); }
    // Waits for at least this many entries and returns as soon as they are there, so it cannot
    // show that no more follow. A test that needs the exact number calls Settle() and then
    // Count().
    bool Reaches(const std::string& entry, std::size_t times = 1) const {
        return Eventually([&] { return Count(entry) >= times; }, 20s);
    }
    // Once the key-pair installation delay has run out, a client's
    // requestNew makes its container at once.
    bool KeyPairDelayRanOut() const {
        return Eventually(
            [&] {
                // The log line is the sign used for the end of the delay, so the text here has to
                // follow the handler's wording; if they differ, the wait ends after 20 s with
                // false.
                return capture.ContainsFragment(
                    "[VehicleCertsHandler] TimeoutVehicleKeyPairInstallationDelayCallback - timer expired");
            },
            20s);
    }
    // A settled handler: what a pending timer would still do has been done.
    void Settle() const { std::this_thread::sleep_for(300ms); }

    // Members are built in this order and destroyed in reverse: the capture is there before
    // anything can log, and the server and the journal exist before the manager that is given
    // both.
    ara::log::CaptureSink capture;
    RunningMergedServer server;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeVehicleManager> manager = std::make_shared<FakeVehicleManager>(server.SharedMerged()->GetZorn(), journal);
    std::shared_ptr<VehicleDiagnostics> diagnostics = std::make_shared<VehicleDiagnostics>(journal);
    std::shared_ptr<RecordingStateMachine> stateMachine = std::make_shared<RecordingStateMachine>(journal);
    std::shared_ptr<pnc_common::FixedAuthenticTime> time = pnc_common::FixedAuthenticTime::Install(kToday);
    // Empty until Start, so that a test can prepare the manager before the handler exists.
    std::shared_ptr<VehCertsHandler> handler;
};

// A stored status that does not fit what the token holds is corrected. PRESENT without vehicle
// data leads to a request, NOT_PRESENT with vehicle data to "successful".
TEST_F(VehCertsHandlerTest, StartUpFollowsTheStoredStatusAndTheToken) {
    struct Case {
        const char* name;
        Status stored;
        bool vehicleData;
        std::string storedContainer;
        std::string state;
        Strings noted;  // the manager's entries in order
    };
    // The entries tell the two ways to "csrPending" apart: "publish again" when a container is
    // stored, "create" when not. Only NOT_PRESENT without vehicle data writes nothing. The row
    // "stored 5" starts a new request although the token has vehicle data, where INIT with the
    // same data becomes "successful".
    const std::vector<Case> cases = {
        {"PRESENT without vehicle data", Status::PRESENT, false, "", "csrPending", {"status 3", "create"}},
        {"PRESENT without vehicle data, a stored container", Status::PRESENT, false, "kept", "csrPending",
         {"status 3", "publish again"}},
        {"NOT_PRESENT with vehicle data", Status::NOT_PRESENT, true, "", "successful", {"status 2"}},
        {"NOT_PRESENT without vehicle data", Status::NOT_PRESENT, false, "", "notAvailable", {}},
        {"stored 4", Status::DELETED, false, "", "csrPending", {"status 0", "create"}},
        {"stored 5", Status::INVALID, true, "", "csrPending", {"status 0", "create"}},
        {"INIT with vehicle data", Status::INIT, true, "", "successful", {"status 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        manager->storedContainer = c.storedContainer;
        Start(c.stored, c.vehicleData);
        EXPECT_EQ(State(), c.state);
        Strings noted;
        for (const auto& entry : journal->Entries()) {
            // Diagnostics share the journal and are left out of the comparison by their prefix.
            // Entries of the state machine are not, so an unexpected "event" at start-up would
            // fail the case.
            if (entry.rfind("diag", 0) != 0) {
                noted.push_back(entry);
            }
        }
        EXPECT_EQ(noted, c.noted);
        if (c.state == "csrPending") {
            EXPECT_NE(Element()->GetVehicleCertificateSigningRequestRef().find("http://127.0.0.1:8301/cdn/certificates/"),
                      std::string::npos);
        }
        if (c.state == "successful") {
            EXPECT_EQ(Element()->GetStartDate(), "2030-01-01T00:00:00.000+00:00");
            EXPECT_EQ(Element()->GetExpirationDate(), "2035-01-01T00:00:00.000+00:00");
            EXPECT_EQ(Element()->GetVehicleCertificateId(), "4711");
        }
    }
}

TEST_F(VehCertsHandlerTest, WithoutAuthenticTimeNothingHappensUntilItComes) {
    // Has to be in place before Start, because INIT without vehicle data makes its container
    // during start-up as soon as there is a time.
    time = pnc_common::FixedAuthenticTime::Install(std::nullopt);
    Start(Status::INIT, false);
    EXPECT_EQ(State(), "notAvailable");
    EXPECT_EQ(Count("create"), 0u);
    // The time is installed before the event is delivered, so that the handler finds it when it
    // acts on the event.
    time = pnc_common::FixedAuthenticTime::Install(kToday);
    handler->AuthentictimeMonitorUpdate(EAuthentictimeEventType::EAuthentictimeEvent_Available);
    EXPECT_EQ(State(), "csrPending");
    EXPECT_EQ(Count("create"), 1u);
}

TEST_F(VehCertsHandlerTest, TheDailyCheckRenewsThirtyDaysAhead) {
    struct Case {
        const char* name;
        FakeVehicleManager::CalendarTime expiration;
        bool renewed;
    };
    // The limit is inclusive: 1 June plus 30 days is 1 July, which is renewed, and 2 July is not.
    // Seen from noon on 1 June the two lie 29.5 and 30.5 days ahead, so counting in hours gives
    // the same results as counting in calendar days.
    const std::vector<Case> cases = {
        {"expired yesterday", {2030, 5, 31, 23, 0, 0}, true},
        {"expires today", {2030, 6, 1, 0, 0, 0}, true},
        {"in exactly 30 days", {2030, 7, 1, 0, 0, 0}, true},
        {"in 31 days", {2030, 7, 2, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        manager->SetValidity({2029, 1, 1, 0, 0, 0}, c.expiration);
        Start(Status::PRESENT, true);
        ASSERT_EQ(State(), "successful");
        // Counted before the check, so that the difference holds only what Update() adds.
        const auto creates = Count("create");
        handler->Update();
        EXPECT_EQ(Count("create") - creates, c.renewed ? 1u : 0u);
        EXPECT_EQ(State(), c.renewed ? "csrPending" : "successful");
    }

    Reset();

    // Nine days ahead is well inside the thirty, so with authentic time this certificate would be
    // renewed.
    manager->SetValidity({2029, 1, 1, 0, 0, 0}, {2030, 6, 10, 0, 0, 0});
    Start(Status::PRESENT, true);
    ASSERT_TRUE(Element()->HasField("expirationDate"));
    const auto creates = Count("create");
    // The provider still holds kToday: the event alone has to keep the daily check from renewing
    // and take the certificate's fields off the element.
    handler->AuthentictimeMonitorUpdate(EAuthentictimeEventType::EAuthentictimeEvent_NotAvailable);
    handler->Update();
    EXPECT_FALSE(Element()->HasField("startDate"));
    EXPECT_FALSE(Element()->HasField("expirationDate"));
    EXPECT_FALSE(Element()->HasField("vehicleCertificateId"));
    EXPECT_EQ(Count("create"), creates) << "no renewal without authentic time";
}

TEST_F(VehCertsHandlerTest, AfterARenewalRanOutOfRetriesTheDailyCheckStartsANewOne) {
    struct Case {
        const char* name;
        VehCertsHandler::Periods periods;
        bool containersFail;
        std::function<void()> answers;  // the backend's, while the renewal's cycle runs
        const char* lastCause;          // set when its last retry has failed
    };
    // Each row shortens the periods of its own way to run out of retries. The first lets the
    // answer wait expire again and again, the second answers each container with a failure, the
    // third makes each creation fail.
    const std::vector<Case> cases = {
        {"containers never answered", {40ms, 10ms, 60s, 60s}, false, [] {},
         "diag SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES 1"},
        {"five backend failures", {60s, 10ms, 60s, 60s}, false,
         [this] {
             // An ASSERT in a lambda leaves only the lambda. The test then goes on and ends at the
             // wait for the last cause, which does not come.
             for (std::size_t failure = 1; failure <= 5; ++failure) {
                 ASSERT_TRUE(Eventually([&] { return State() == "csrPending"; }, 20s)) << failure;
                 ASSERT_EQ(Post("failedInvalidReq"), 200);
             }
         },
         "diag SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES 1"},
        {"containers that cannot be made", {60s, 60s, 60s, 10ms}, true, [] {},
         "diag SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        manager->SetValidity({2029, 1, 1, 0, 0, 0}, {2030, 6, 10, 0, 0, 0});
        Start(Status::PRESENT, true, c.periods);
        // Changed only after start-up, so that the renewal is what meets the failing creation.
        manager->creates = !c.containersFail;
        handler->Update();
        c.answers();
        // The last cause marks the end of the cycle. Only after it, and with the pending timers
        // done, is the count a firm base for the check below, which expects exactly one more
        // container.
        ASSERT_TRUE(Reaches(c.lastCause));
        Settle();
        manager->creates = true;
        const auto creates = Count("create");

        handler->Update();
        EXPECT_EQ(Count("create"), creates + 1) << "a new container";
        EXPECT_EQ(State(), "csrPending");
        // A container that could not be made took the dates off the element.
        EXPECT_EQ(Element()->HasField("expirationDate"), !c.containersFail);
    }
}

TEST_F(VehCertsHandlerTest, AReturnOfAuthenticTimePublishesTheStoredContainerInPlaceOfTheLastOne) {
    manager->storedContainer = "kept";
    Start(Status::INIT, false);
    ASSERT_EQ(State(), "csrPending");
    for (int round = 0; round < 3; ++round) {
        handler->AuthentictimeMonitorUpdate(EAuthentictimeEventType::EAuthentictimeEvent_NotAvailable);
        handler->AuthentictimeMonitorUpdate(EAuthentictimeEventType::EAuthentictimeEvent_Available);
    }
    // One publication at start-up and one for each of the three returns: 1 + 3 = 4. The store
    // still holds a single object, so each publication takes the place of the one before.
    EXPECT_EQ(Count("publish again"), 4u);
    const auto stored = manager->certificates->GetElements();
    ASSERT_EQ(stored.size(), 1u) << "one object for the one container";
    // The quotation marks are part of the search, so the whole location has to match and not just
    // the beginning of a longer one.
    EXPECT_NE(Element()->GetVehicleCertificateSigningRequestRef().find(
                  "\"http://127.0.0.1:8301" + stored.front()->GetUri().ToString() + "\""),
              std::string::npos)
        << "the element names it";
}

// A kept container that the store does not take is no request: the element
// never shows "csrPending" without a reference, and a new container is made
// after the idle wait, as after any failed creation.
TEST_F(VehCertsHandlerTest, AKeptContainerTheStoreRefusesIsMadeAgain) {
    // Both settings precede Start, since the kept container is published during start-up. The 50
    // ms idle wait leaves the checks that follow time to see the failed state before the retry
    // replaces it.
    manager->storedContainer = "kept";
    manager->storesKept = false;
    Start(Status::INIT, false, {60s, 60s, 60s, 50ms});
    EXPECT_EQ(Count("publish again"), 1u);
    EXPECT_EQ(State(), "failedCreateCsr");
    EXPECT_FALSE(Element()->HasField("vehicleCertificateSigningRequestRef"));
    ASSERT_TRUE(Reaches("create"));
    // The "create" entry does not yet mean that the store and the element show the result, so the
    // three conditions are polled together: the state, a single stored object, and the element
    // naming that object.
    const auto published = [&] {
        const auto stored = manager->certificates->GetElements();
        return State() == "csrPending" && stored.size() == 1u &&
               Element()->GetVehicleCertificateSigningRequestRef().find(stored.front()->GetUri().ToString()) !=
                   std::string::npos;
    };
    EXPECT_TRUE(Eventually(published, 20s)) << State() << " " << Element()->GetVehicleCertificateSigningRequestRef();
}

TEST_F(VehCertsHandlerTest, ClientsMayOnlyMakeTheTransitionsOfTheTable) {
    Start(Status::PRESENT, true);
    const Strings all = {"notAvailable", "csrPending", "available", "successful", "failedInvalidAuthCode",
                         "failedInvalidEcuSerialNr", "failedInvalidPcidVin", "failedInvalidRootCertContId",
                         "failedInvalidVehicleCertSignReq", "failedInvalidReq", "failedRootCertContainerOutdated",
                         "requestNew", "deleteRequestNew", "delete", "failedDeletionVehCert", "failedInvalidActionId",
                         "failedInstallation", "failedTimeoutCuZepReq", "failedTimeoutCuZepRes",
                         "failedSessioncounterParity", "failedCreateCsr", "failed"};
    // The failure values a client may report for a pending container. "failedInstallation" and
    // "failedCreateCsr" are not among them, so a client that sends one gets 409 in every state.
    const Strings failures = {"failedInvalidAuthCode", "failedInvalidEcuSerialNr", "failedInvalidPcidVin",
                              "failedInvalidRootCertContId", "failedInvalidVehicleCertSignReq", "failedInvalidReq",
                              "failedRootCertContainerOutdated", "failedInvalidActionId", "failedTimeoutCuZepReq",
                              "failedTimeoutCuZepRes", "failedSessioncounterParity", "failed"};
    // The expected table, written apart from the handler's own. "csrPending" takes 13 values
    // ("available" and the 12 failures), "successful" and "failedDeletionVehCert" take 3 each,
    // "notAvailable" takes 1, and any other state takes none. Of the 8 x 22 = 176 updates below,
    // 20 are answered with 200.
    const auto accepted = [&](const std::string& current, const std::string& next) {
        if (current == "csrPending") {
            return next == "available" || std::count(failures.begin(), failures.end(), next) != 0;
        }
        if (current == "successful" || current == "failedDeletionVehCert") {
            return next == "requestNew" || next == "deleteRequestNew" || next == "delete";
        }
        return current == "notAvailable" && next == "requestNew";
    };
    // The updates go to the pre-update check alone: the post-update actions are not under test here.
    Element()->SetPostUpdateCallback(nullptr);
    // One current state of each row of the table.
    const Strings rows = {"csrPending",       "successful", "failedDeletionVehCert", "notAvailable",
                          "failedInvalidReq", "requestNew", "available",             "failedCreateCsr"};
    for (const auto& current : rows) {
        for (const auto& next : all) {
            // Set anew for every pair, because an accepted update changes the state. It is set on
            // the element itself, so the check of a client's update does not apply.
            Element()->SetPncVehicleCertificateState(current);
            // These four are refused whatever the current state is. The table accepts none of them
            // either, so a row added to it cannot open them by mistake.
            const bool prohibited =
                next == "csrPending" || next == "notAvailable" || next == "successful" || next == "failedDeletionVehCert";
            EXPECT_EQ(Post(next), !prohibited && accepted(current, next) ? 200 : 409) << current << " -> " << next;
        }
    }
    // A well-formed location in the right store, with only the object missing. From "csrPending"
    // the value "available" is accepted, so the refusal can only come from the reference.
    const std::string unknown = manager->Store("chain") + "-gone";
    Element()->SetPncVehicleCertificateState("csrPending");
    EXPECT_EQ(Post("available", unknown), 409) << "a reference the store does not hold";
    EXPECT_EQ(State(), "csrPending");
}

// Only the store's own object is taken for the chain, and the element shows
// the store's location of it; any other reference is refused like one the
// store does not hold.
TEST_F(VehCertsHandlerTest, OnlyAReferenceToTheStoresOwnObjectIsTaken) {
    Start(Status::INIT, false);
    ASSERT_EQ(State(), "csrPending");
    // The pre-update check alone: the installation would remove the reference again.
    Element()->SetPostUpdateCallback(nullptr);
    const std::string location = manager->Store("chain");
    // What is left after the store's address, starting at the slash, so that the references below
    // can join the same path to other addresses.
    const std::string path = location.substr(std::string(FakeVehicleManager::kStore).size());
    // Each entry departs from the real location in one respect: host, user information, port,
    // scheme, no port, no address at all, query, fragment, empty query, and last the collection
    // instead of an object. A comparison of the path alone would accept the first six.
    const Strings foreign = {
        "http://evil.example" + path,
        "http://user:pw@127.0.0.1:8301" + path,
        "http://127.0.0.1:8302" + path,
        "https://127.0.0.1:8301" + path,
        "http://127.0.0.1" + path,
        path,
        location + "?x=1",
        location + "#f",
        location + "?",
        "http://127.0.0.1:8301/cdn/certificates",
    };
    for (const auto& reference : foreign) {
        EXPECT_EQ(Post("available", reference), 409) << reference;
        // A refused update leaves the state as it was, which also lets the next reference start
        // from "csrPending".
        EXPECT_EQ(State(), "csrPending") << reference;
    }

    // Same location but for the scheme's capitals. The element then has to show the store's own
    // spelling, not the one the client sent.
    ASSERT_EQ(Post("available", "HTTP://127.0.0.1:8301" + path), 200) << "the scheme in any letter case";
    const auto shown = server.Request("GET", Element()->GetUri().ToString()).body;
    EXPECT_EQ(shown["vehicleCertificateRef"]["uri"], location) << shown.dump();
}

TEST_F(VehCertsHandlerTest, AnOutdatedRootContainerIsRetriedOnlyWithinTheTimeout) {
    // Only the answer wait is short. With the idle waits at 60 s, a second container within the
    // test can only come directly from the client's update, and the first update has to arrive
    // within the 1 s.
    Start(Status::INIT, false, {1s, 60s, 60s, 60s});
    ASSERT_EQ(State(), "csrPending");
    EXPECT_EQ(Post("failedRootCertContainerOutdated"), 200);
    // One container from start-up and one for the update. The replaced one is removed, and no
    // cause is set as long as the wait has not run out.
    EXPECT_EQ(Count("create"), 2u) << "a new container at once";
    EXPECT_EQ(Count("diag SetFailureRootCertificateContainerOutdated 1"), 0u);
    EXPECT_EQ(Count("remove csr"), 1u);

    // From here on the same update is treated as a final failure: the cause is set and the count
    // of containers stays at 2.
    ASSERT_TRUE(Reaches("diag SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU 1"));
    EXPECT_EQ(Post("failedRootCertContainerOutdated"), 200);
    EXPECT_EQ(Count("diag SetFailureRootCertificateContainerOutdated 1"), 1u);
    EXPECT_EQ(Count("create"), 2u) << "no new container";
}

TEST_F(VehCertsHandlerTest, UnansweredContainersAreAwaitedFiveTimes) {
    Start(Status::INIT, false, {40ms, 10ms, 60s, 60s});
    ASSERT_TRUE(Reaches("diag SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES 1"));
    // 300 ms is more than seven answer waits of 40 ms, so a sixth timeout would show in the count
    // below.
    Settle();
    EXPECT_EQ(Count("diag SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU 1"), 5u);
    // Running out of retries sets both causes, the one for the request and the one for the
    // response, once each.
    EXPECT_EQ(Count("diag SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ 1"),
              1u);
    EXPECT_EQ(Count("create"), 1u) << "the same container all along";
    EXPECT_EQ(State(), "csrPending");
}

TEST_F(VehCertsHandlerTest, FiveBackendFailuresMakeFourNewContainers) {
    Start(Status::INIT, false, {60s, 10ms, 60s, 60s});
    for (std::size_t failure = 1; failure <= 5; ++failure) {
        // A failure value is accepted only in "csrPending", so each round waits until the retry
        // has published its container; an earlier post would be answered with 409.
        ASSERT_TRUE(Eventually([&] { return State() == "csrPending"; }, 20s)) << failure;
        ASSERT_EQ(Post("failedInvalidReq"), 200);
        EXPECT_EQ(Count("diag SetFailureInstallationVehicleCertificateFailedInvalidReq 1"), failure);
        // The start-up container is the first, so failure n is followed by container n + 1. The
        // fifth failure is the last and nothing may follow it: 1 + 4 = 5 containers.
        if (failure < 5) {
            ASSERT_TRUE(Reaches("create", failure + 1));
        }
    }
    Settle();
    EXPECT_EQ(Count("create"), 5u);
    EXPECT_EQ(Count("diag SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ 1"),
              1u);
    EXPECT_EQ(Count("diag SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES 1"),
              1u);
    EXPECT_EQ(State(), "failedInvalidReq");
}

// The number of attempts before the final cause depends on what started the creation: six for the
// daily check, five for a client's "requestNew", whether the container is made at once or by the
// end of the key-pair delay.
TEST_F(VehCertsHandlerTest, FailingCreationsAreCountedPerPath) {
    struct Case {
        const char* name;
        std::function<void()> trigger;
        std::size_t attempts;
    };
    const std::vector<Case> cases = {
        {"renewal by the daily check", [this] { handler->Update(); }, 6},
        {"a client's requestNew after the key-pair delay",
         [this] {
             ASSERT_TRUE(KeyPairDelayRanOut());
             EXPECT_EQ(Post("requestNew"), 200);
         },
         5},
        {"the key-pair delay after a client's requestNew", [this] {
             EXPECT_EQ(Post("requestNew"), 200);
         },
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // The case's name decides its timing: only the one that starts with "a client" gets the 10
        // ms delay, which it waits out first. The last case needs its 200 ms so that the post
        // arrives while the delay still runs. Renaming a case can change what it tests.
        const bool delayFirst = std::string(c.name).rfind("a client", 0) == 0;
        manager->SetValidity({2029, 1, 1, 0, 0, 0}, {2030, 6, 10, 0, 0, 0});
        Start(Status::PRESENT, true, {60s, 60s, delayFirst ? 10ms : 200ms, 10ms});
        manager->creates = false;
        c.trigger();
        ASSERT_TRUE(
            Reaches("diag SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS 1"));
        Settle();
        // "create" is noted for failed attempts as well, so the count is that of the attempts, not
        // of the containers made.
        EXPECT_EQ(Count("create"), c.attempts);
        EXPECT_EQ(State(), "failedCreateCsr");
    }
}

TEST_F(VehCertsHandlerTest, AnInstalledCertificateAnswersTheRequestAlsoWhenTimeComesBack) {
    Start(Status::PRESENT, true, {60s, 60s, 20ms, 60s});
    // With the delay over, "requestNew" makes its container within the request, which is why the
    // state can be read right after the post.
    ASSERT_TRUE(KeyPairDelayRanOut());
    ASSERT_EQ(Post("requestNew"), 200);
    ASSERT_EQ(State(), "csrPending");
    ASSERT_EQ(Post("available", manager->Store("chain")), 200);
    ASSERT_EQ(State(), "successful");
    EXPECT_EQ(Count("status 2"), 1u);
    EXPECT_EQ(Count("event 1"), 1u);

    // While a request is pending, the same two events publish its container again. After the
    // installation there is no request left, so the only container remains the one the client
    // asked for.
    handler->AuthentictimeMonitorUpdate(EAuthentictimeEventType::EAuthentictimeEvent_NotAvailable);
    handler->AuthentictimeMonitorUpdate(EAuthentictimeEventType::EAuthentictimeEvent_Available);
    Settle();
    EXPECT_EQ(Count("create"), 1u) << "no container that nobody asked for";
    EXPECT_EQ(State(), "successful");
}

TEST_F(VehCertsHandlerTest, AFailedInstallationKeepsTheStatusAndRetries) {
    // The short second period drives the retry after the failed installation; the short third one
    // lets the client's request through at once.
    Start(Status::PRESENT, true, {60s, 10ms, 20ms, 60s});
    ASSERT_TRUE(KeyPairDelayRanOut());
    ASSERT_EQ(Post("requestNew"), 200);
    ASSERT_EQ(State(), "csrPending");
    // Switched off only when the request is pending, so that the installation is the first step to
    // fail.
    manager->installs = false;
    ASSERT_EQ(Post("available", manager->Store("chain")), 200);
    EXPECT_EQ(Count("install chain"), 1u);
    EXPECT_EQ(Count("status 2"), 0u) << "the status stays REQUEST_NEW";
    EXPECT_EQ(manager->storedStatus, Status::REQUEST_NEW);
    EXPECT_EQ(Count("diag SetFailureInstallationVehicleCertificateFailedInstallationGeneric 1"), 1u);
    ASSERT_TRUE(Reaches("create", 2)) << "the retry makes a new container";
    // The entry is noted before the element shows the new request, and "available" is accepted
    // only in "csrPending", so the next post has to wait for the state.
    ASSERT_TRUE(Eventually([&] { return State() == "csrPending"; }, 20s));

    // "available" without a chain in the store is a failed installation too.
    ASSERT_EQ(Post("available"), 200);
    EXPECT_EQ(Count("diag SetFailureInstallationVehicleCertificateFailedInstallationGeneric 1"), 2u);
    ASSERT_TRUE(Reaches("create", 3));
    ASSERT_TRUE(Eventually([&] { return State() == "csrPending"; }, 20s));
}

TEST_F(VehCertsHandlerTest, DeletionTakesTheKeyPairAndTellsTheStateMachine) {
    Start(Status::PRESENT, true);
    ASSERT_EQ(Post("delete"), 200);
    EXPECT_EQ(State(), "notAvailable");
    EXPECT_EQ(manager->storedStatus, Status::NOT_PRESENT);
    EXPECT_EQ(Count("event 4"), 1u);
    EXPECT_FALSE(Element()->HasField("startDate"));
    EXPECT_FALSE(Element()->HasField("vehicleCertificateId"));

    // Brings the element and the token back to an installed certificate without a new request, so
    // that the second deletion has something to fail on.
    manager->vehicleData = true;
    Element()->SetPncVehicleCertificateState("successful");
    manager->deletes = false;
    ASSERT_EQ(Post("deleteRequestNew"), 200);
    // The failed deletion adds no event, and from this state a client may send "deleteRequestNew"
    // again, which is what the next post does.
    EXPECT_EQ(State(), "failedDeletionVehCert");
    EXPECT_EQ(Count("diag SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction 1"), 1u);
    manager->deletes = true;
    ASSERT_EQ(Post("deleteRequestNew"), 200);
    // One event from "delete" and one from the repeated "deleteRequestNew". The new container then
    // comes at once, although the key-pair delay of 60 s has not run out.
    EXPECT_EQ(Count("event 4"), 2u);
    EXPECT_EQ(State(), "csrPending");
    EXPECT_EQ(manager->storedStatus, Status::REQUEST_NEW);
}

}  // namespace
}  // namespace pnc::test
