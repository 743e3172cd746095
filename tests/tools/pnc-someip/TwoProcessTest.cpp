/*
 * Runs the communication library in this process against the command line tool in another, over
 * the sockets of a deployment written before each fixture test. The tool takes either side: it
 * serves fields to a proxy here, or acts as client of a skeleton here, and some tests use only
 * tool processes. Its printed lines serve as both evidence and synchronisation: a test waits for
 * "offered" or "subscribed" before it sends anything that depends on it. Calls through proxies end
 * within a bound, so a lost answer shows as a failure and not as a hang.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/binding/Communication_error.h"
#include "platform/com/diagnostics/DiagnosticMonitorSkeleton.h"
#include "platform/com/proxy/Service_consumer.h"
#include "platform/com/transport/Deployment.h"
#include "tests/platform/com/Bytes.h"
#include "tests/platform/com/Latch.h"
#include "tests/platform/com/TestDeployment.h"
#include "tests/platform/com/TestSkeleton.h"
#include "tests/tools/pnc-someip/DidService.h"
#include "tests/tools/pnc-someip/Tool_process.h"

namespace {

using namespace pnc::test_service;
using pnc::someip_tool_test::Tool_process;
using rin::com::cpp_binding::Communication_error;
using rin::com::cpp_binding::Event_cache_update_policy;
using rin::com::someip::Return_code;
using Records = TestService::records::FieldType;

const std::string kTestSchema = PNC_TEST_SCHEMA;

// Waits no longer than Latch::kBound and throws when the future isn't ready by then. get() passes
// on an exception held in the future, which FailureOf relies on.
template <typename T>
T GetWithin(nuva::com::Future<T>&& future) {
    if (future.wait_for(Latch::kBound) != std::future_status::ready) {
        throw std::runtime_error("the future did not complete");
    }
    return future.get();
}

// Turns the outcome of a call into a code, with E_OK for a call that succeeded. Only
// Communication_error is caught: the runtime_error of GetWithin goes through, so a future that
// didn't complete isn't mistaken for a failure code.
template <typename T>
Return_code FailureOf(nuva::com::Future<T>&& future) {
    try {
        GetWithin(std::move(future));
    } catch (const Communication_error& error) {
        return error.Code();
    }
    return Return_code::E_OK;
}

// Sets two members and leaves the others as DT_record's defaults, which the comparisons with
// decoded records depend on.
DT_record Record(std::uint32_t count, const std::string& name) {
    DT_record record;
    record.count = count;
    record.name = name;
    return record;
}

class TwoProcesses : public testing::Test {
protected:
    void SetUp() override {
        // The two TestService instances share an id but differ in socket and timeout. The 60000 ms
        // of instance 1 are long enough that a test can tell another cause from the timeout, while
        // the 300 ms of instance 2 run out quickly.
        Test_deployment::Write(
            {Test_deployment::Service(TestService::service_name, "1", 0x4101, "unix:two-test.sock", 60000),
             Test_deployment::Service(TestService::service_name, "2", 0x4101, "unix:two-test-2.sock", 300),
             Test_deployment::Service("orvel::services::authentictime::AuthenticTime", "1", 0x4102, "unix:two-at.sock"),
             Test_deployment::Service("orvel::services::immobilizer::Immobilizer", "1", 0x4103, "unix:two-immo.sock"),
             Test_deployment::Service("orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter", "1",
                                      0x4104, "unix:two-trel.sock"),
             Test_deployment::Service(rin::dm::dem::DiagnosticMonitor::service_name, "8495360", 0x4105,
                                      "unix:two-dem.sock"),
             Test_deployment::Service(Did_15f0::service_name, "1", 0x4106, "unix:two-did.sock")});
    }
};

TEST_F(TwoProcesses, FieldGetSetAndNotificationWithTheToolServing) {
    Tool_process tool({"--schema", kTestSchema, "serve", "TestService", "--instance", "1", "--value", "records",
                       "count=1,name=first", "--value", "status", "7"});
    ASSERT_TRUE(tool.WaitForLine("offered TestService 1"));

    Latch received;
    proxy::TestServiceProxy proxy(HandleOf("1"));
    EXPECT_EQ(GetWithin(proxy.records.Get()), Records{Record(1, "first")});
    EXPECT_EQ(GetWithin(proxy.status.Get()), std::vector<std::uint32_t>{7});

    // The second record is left at its defaults to cover an element that has no members on the
    // wire.
    const Records requested{Record(5, "set"), DT_record{}};
    EXPECT_EQ(GetWithin(proxy.records.Set(requested)), requested) << "the tool echoes the set";
    const auto printed = tool.ReadLine();
    ASSERT_TRUE(printed.has_value());
    // The array length 0x17 is 23: 4 bytes for the first record's length, 15 (0x0f) for its
    // content and 4 for the second record's length of zero. The 15 bytes are 6 for count (2 of
    // tag, 4 of value) and 9 for name (2 of tag, 4 of length, 3 for "set").
    EXPECT_EQ(*printed, std::string("set records ") + "00000017" + "0000000f" + "200200000005" + "700600000003736574" +
                            "00000000");

    proxy.records.Subscribe(Event_cache_update_policy::newest_n, 2);
    proxy.records.SetReceiveHandler([&] { received.Raise(); });
    // No update has been sent yet, so this first call of the handler comes from the value the
    // field already holds. Waiting for it here makes the second one belong to the update below.
    ASSERT_TRUE(received.WaitFor(1));
    // A space separates records and a comma separates members, so this is a list of two records,
    // the second with only a count.
    tool.WriteLine("update records count=2,name=second count=3");
    ASSERT_TRUE(tool.WaitForLine("updated records"));
    ASSERT_TRUE(received.WaitFor(2));
    // Update moves received samples into the proxy's cache; GetCachedSamples reads only from
    // there. The newest sample is expected at the back.
    proxy.records.Update();
    const auto samples = proxy.records.GetCachedSamples();
    ASSERT_FALSE(samples.empty());
    DT_record third;
    third.count = 3;
    EXPECT_EQ(*samples.back(), (Records{Record(2, "second"), third}));

    tool.WriteLine("quit");
    EXPECT_EQ(tool.Wait(), 0);
}

TEST_F(TwoProcesses, FieldGetSetAndNotificationWithTheToolAsClient) {
    Test_skeleton skeleton("1");
    // The value and the set handler are in place before the offer, so the first client already
    // finds both.
    skeleton.Prepare({Record(1, "first")});
    skeleton.records.RegisterSetHandler([](const Records& requested) {
        Records answer = requested;
        // The handler changes a member the client didn't send. The kind=1 in the tool's output
        // then proves that it prints the service's answer and not its own request. front() needs a
        // request with at least one record, which the set below provides.
        answer.front().kind = Kind::special;
        return Ready(answer);
    });
    skeleton.OfferService();

    std::vector<std::string> lines;
    EXPECT_EQ(Tool_process::Run({"--schema", kTestSchema, "get", "TestService", "records"}, lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"records[0] count=1,name=first"});

    lines.clear();
    EXPECT_EQ(Tool_process::Run({"--schema", kTestSchema, "set", "TestService", "records", "count=9,data=0a0b"}, lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"records[0] count=9,data=0a0b,kind=1"});

    Tool_process watcher({"--schema", kTestSchema, "subscribe", "TestService", "records", "--count", "2"});
    ASSERT_TRUE(watcher.WaitForLine("subscribed records"));
    // The set above was answered with count=9, yet the field is still expected to hold the first
    // record: this handler only answers, and the value changes through Update.
    EXPECT_EQ(watcher.ReadLine(), std::optional<std::string>("records[0] count=1,name=first"));
    // An empty list is a value of its own and must reach the subscriber as the second of the two
    // notifications after which the watcher ends.
    skeleton.records.Update({});
    EXPECT_EQ(watcher.ReadLine(), std::optional<std::string>("records empty"));
    EXPECT_EQ(watcher.Wait(), 0);

    lines.clear();
    EXPECT_EQ(Tool_process::Run({"--schema", kTestSchema, "call", "TestService", "Compute", "7", "a=1,b=2"}, lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"Compute first=7,second=2,third=1"});
    lines.clear();
    EXPECT_EQ(Tool_process::Run({"--schema", kTestSchema, "call", "TestService", "Reset"}, lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"Reset done"});
    // Without the schema the values are shown in hex, fields and methods given by number.
    lines.clear();
    EXPECT_EQ(Tool_process::Run({"get", TestService::service_name, "2"}, lines), 0);
    // The first four bytes give the length of what follows, 4, and the other four hold the number
    // 1.
    EXPECT_EQ(lines, std::vector<std::string>{"2 hex 0000000400000001"});
}

TEST_F(TwoProcesses, PeerThatDiesMidCallFailsTheFutureAtOnce) {
    Tool_process tool({"--schema", kTestSchema, "serve", "TestService", "--instance", "1", "--answer", "never"});
    ASSERT_TRUE(tool.WaitForLine("offered TestService 1"));
    proxy::TestServiceProxy proxy(HandleOf("1"));
    auto call = proxy.records.Set({Record(1, "lost")});
    // The tool prints a request when it gets it. If it were killed before this line, the call
    // might fail for want of a connection and not because the peer died midway.
    ASSERT_TRUE(tool.ReadLine().has_value()) << "the request arrived";
    tool.Kill(SIGKILL);
    // The deployment's timeout is a minute: only the end of the connection can fail the call in time.
    EXPECT_EQ(FailureOf(std::move(call)), Return_code::E_NOT_REACHABLE);
}

// Runs three separate servers, each in its own scope. The tool of one block is ended before the
// next starts, which lets the third block offer instance 1 again. The proxy is declared after the
// tool and so goes first.
TEST_F(TwoProcesses, ToolAnswersLateOrWithAnError) {
    {
        Tool_process tool({"--schema", kTestSchema, "serve", "TestService", "--instance", "1", "--answer", "error"});
        ASSERT_TRUE(tool.WaitForLine("offered TestService 1"));
        proxy::TestServiceProxy proxy(HandleOf("1"));
        // The peer answers with an error, so the code must be the one from the answer and not a
        // timeout or a lost connection.
        EXPECT_EQ(FailureOf(proxy.records.Set({})), Return_code::E_NOT_OK);
    }
    {
        // The answer comes after the deployment's 300 ms.
        Tool_process tool({"--schema", kTestSchema, "serve", "TestService", "--instance", "2", "--delay-ms", "1500"});
        ASSERT_TRUE(tool.WaitForLine("offered TestService 2"));
        proxy::TestServiceProxy proxy(HandleOf("2"));
        // The answer is due after 1500 ms and the limit is 300 ms, so the call has to fail while
        // the server is still alive.
        EXPECT_EQ(FailureOf(proxy.records.Set({})), Return_code::E_TIMEOUT);
    }
    {
        Tool_process tool({"--schema", kTestSchema, "serve", "TestService", "--instance", "1", "--delay-ms", "100"});
        ASSERT_TRUE(tool.WaitForLine("offered TestService 1"));
        proxy::TestServiceProxy proxy(HandleOf("1"));
        // A delay of 100 ms is well inside the 60000 ms of instance 1, so being late alone must
        // not fail the call.
        EXPECT_EQ(GetWithin(proxy.records.Set({Record(4, "late")})), Records{Record(4, "late")});
    }
}

// As a real field does: a set value is the answer to the next get, and
// subscribers receive it.
TEST_F(TwoProcesses, TheServingToolKeepsASetValueAndNotifiesSubscribers) {
    Tool_process tool({"--schema", kTestSchema, "serve", "TestService", "--instance", "1", "--value", "records",
                       "count=1,name=first"});
    ASSERT_TRUE(tool.WaitForLine("offered TestService 1"));
    // The watcher must be subscribed, and have printed the initial value, before the set. The set
    // value is then the second of the two notifications it counts.
    Tool_process watcher({"--schema", kTestSchema, "subscribe", "TestService", "records", "--count", "2"});
    ASSERT_TRUE(watcher.WaitForLine("subscribed records"));
    ASSERT_TRUE(watcher.WaitForLine("records[0] count=1,name=first"));

    std::vector<std::string> lines;
    ASSERT_EQ(Tool_process::Run({"--schema", kTestSchema, "set", "TestService", "records", "count=9,name=kept"}, lines), 0);
    EXPECT_TRUE(watcher.WaitForLine("records[0] count=9,name=kept"));
    // The watcher ends by itself after the second notification; an exit status of 0 confirms that
    // it got both.
    EXPECT_EQ(watcher.Wait(), 0);
    lines.clear();
    // The get runs in a new process with no memory of the set, so the value can only come from the
    // serving tool.
    ASSERT_EQ(Tool_process::Run({"--schema", kTestSchema, "get", "TestService", "records"}, lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"records[0] count=9,name=kept"});
    tool.WriteLine("quit");
    EXPECT_EQ(tool.Wait(), 0);
}

// --timeout-ms bounds a get, set or call as it bounds a subscription.
TEST_F(TwoProcesses, TheToolsTimeoutBoundsEveryWait) {
    Tool_process tool({"--schema", kTestSchema, "serve", "TestService", "--instance", "1", "--answer", "never"});
    ASSERT_TRUE(tool.WaitForLine("offered TestService 1"));
    // If the tool ignored its 300 ms and waited silently for the full minute, Run would give up
    // after about 40 seconds, 20 in ReadLine and 20 in Wait, and return -1 instead of the expected
    // 3.
    std::vector<std::string> lines;
    // The deployment's own timeout of this instance is a minute, longer than the tool waits for its run.
    EXPECT_EQ(Tool_process::Run({"--schema", kTestSchema, "--timeout-ms", "300", "set", "TestService", "records",
                                 "count=1"},
                                lines),
              3);
    tool.WriteLine("quit");
    EXPECT_EQ(tool.Wait(), 0);
}

// Serves three services the tool knows without a schema. The first is checked by its raw bytes,
// the second through a subscribing tool, and the third by what both client and server print.
TEST_F(TwoProcesses, StubsOfTheConsumedServices) {
    Tool_process authenticTime({"serve", "AuthenticTime", "--value", "times",
                                "m0=1,year=2024,month=5,day=3,hour=10,minute=20,second=30,m9=4"});
    ASSERT_TRUE(authenticTime.WaitForLine("offered AuthenticTime 1"));
    // The bytes on the wire: one record of eight u32 members with their tags.
    auto consumer = rin::com::someip::Service_consumer::Create(HandleOf("1", "orvel::services::authentictime::AuthenticTime"));
    std::promise<rin::com::someip::Call_result> result;
    // The callback holds `result` by reference, so the test has to wait for the call before that
    // object goes out of scope. The raw consumer is used in place of a proxy because the payload
    // is compared before any decoding.
    consumer->Call(0, {}, [&](rin::com::someip::Call_result outcome) { result.set_value(outcome); });
    const auto times = result.get_future().get();
    ASSERT_EQ(times.code, Return_code::E_OK);
    // The outer length 0x34 is 52: 4 bytes for the record's length and 0x30, or 48, for eight
    // members of 6 bytes each. The second byte of a tag is the member's number: 20 01 carries 07
    // E8, the year 2024, and 20 09 carries m9. Numbers 7 and 8 don't occur.
    EXPECT_EQ(ToHex(times.payload),
              ToHex(Hex("00 00 00 34 00 00 00 30 20 00 00 00 00 01 20 01 00 00 07 E8 20 02 00 00 00 05 20 03 00 00 00 03 "
                        "20 04 00 00 00 0A 20 05 00 00 00 14 20 06 00 00 00 1E 20 09 00 00 00 04")));

    Tool_process immobilizer({"serve", "Immobilizer", "--value", "info", "isLocked=false,vehicleIdentificationNumber=WVWZZZ1JZ3W386752"});
    ASSERT_TRUE(immobilizer.WaitForLine("offered Immobilizer 1"));
    Tool_process watcher({"subscribe", "Immobilizer", "info", "--count", "2"});
    ASSERT_TRUE(watcher.WaitForLine("subscribed info"));
    EXPECT_EQ(watcher.ReadLine(), std::optional<std::string>("info[0] isLocked=false,vehicleIdentificationNumber=WVWZZZ1JZ3W386752"));
    // An update replaces the whole record. The identification number isn't given again, so the
    // watcher's next line must come without it.
    immobilizer.WriteLine("update info isLocked=true");
    EXPECT_EQ(watcher.ReadLine(), std::optional<std::string>("info[0] isLocked=true"));
    EXPECT_EQ(watcher.Wait(), 0);

    Tool_process adapter({"serve", "PlugAndChargeTrelAdapter"});
    ASSERT_TRUE(adapter.WaitForLine("offered PlugAndChargeTrelAdapter 1"));
    std::vector<std::string> lines;
    EXPECT_EQ(Tool_process::Run({"set", "PlugAndChargeTrelAdapter", "reportUnknownRootCertificates", "id=0b,responseCode=1"},
                                lines),
              0);
    // The one byte given for the id is filled up with zeros to 16 bytes, 32 hex digits. In the
    // request below these take 2 bytes of tag, 4 of length and 16 of data, which makes 22. With
    // the 6 of responseCode the record has 28 (0x1c) bytes, and with its own length word the list
    // has 32 (0x20).
    EXPECT_EQ(lines, std::vector<std::string>{"reportUnknownRootCertificates[0] id=0b000000000000000000000000000000,responseCode=1"});
    // An id is 22 bytes on the wire, a u32 enumeration 6.
    EXPECT_EQ(adapter.ReadLine(),
              std::optional<std::string>("set reportUnknownRootCertificates 000000200000001c" "700000000010" "0b" +
                                         std::string(30, '0') + "200100000001"));
}

// Compares the tool's built-in list with the deployment file kept in the source tree, not with the
// one the fixture writes, so it needs no fixture and no running service.
TEST(BuiltInDescriptions, EveryServiceTheToolKnowsIsDeployedForTheProcess) {
    std::vector<std::string> lines;
    ASSERT_EQ(Tool_process::Run({"services"}, lines), 0);
    std::ifstream in(PNC_TEST_DATA "/../../etc/someip_deployment.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto deployment = rin::com::someip::Deployment::Parse(text, "/run/pnc", "someip_deployment.json");
    // A service added to or removed from the tool's list changes this count, which has to be
    // adjusted with it. The check also keeps the loop below from passing on an empty list.
    EXPECT_EQ(lines.size(), 21u);
    for (const auto& line : lines) {
        // The name is what follows the first space of the line.
        const std::string name = line.substr(line.find(' ') + 1);
        EXPECT_FALSE(deployment.FindAll(name).empty()) << name;
    }
}

// A monitor service that notes the reason of an InitMonitor call and answers it with an event.
// Calls are processed in parallel, so the mutex guards `reasons` against other calls and against
// the test, which locks it too before reading.
class Monitor : public rin::dm::dem::skeleton::DiagnosticMonitorSkeleton {
public:
    Monitor() : DiagnosticMonitorSkeleton(nuva::com::runtime::Instance_id("8495360"),
                                          rin::com::cpp_binding::Method_call_processing_mode::parallel) {}
    // The offer is withdrawn here, while `mutex` and `reasons` still exist. In the base destructor
    // it would come too late, as a call could still arrive after they are gone.
    ~Monitor() override { StopOfferService(); }
    nuva::com::Future<void> InitMonitor(rin::dm::types::InitMonitorReasonType reason) override {
        std::lock_guard<std::mutex> lock(mutex);
        reasons.push_back(reason);
        // The event is sent before the call is answered, so one init-monitor run yields both the
        // tool's "InitMonitor done" and the watcher's line.
        MonitorAction.Send(1);
        nuva::com::Promise<void> promise;
        // The promise is fulfilled before its future is handed out, so the caller gets a finished
        // result and nothing has to outlive this method.
        promise.set_value();
        return promise.get_future();
    }
    std::mutex mutex;
    std::vector<int> reasons;
};

TEST_F(TwoProcesses, DiagnosticMonitorAndDataIdentifier) {
    Monitor monitor;
    monitor.OfferService();
    // MonitorAction is sent once, during the call, so the watcher has to be subscribed before
    // init-monitor runs. With a count of 1 it ends after that event.
    Tool_process watcher({"watch-monitor", "8495360", "--count", "1"});
    ASSERT_TRUE(watcher.WaitForLine("subscribed MonitorAction"));
    std::vector<std::string> lines;
    EXPECT_EQ(Tool_process::Run({"init-monitor", "8495360", "5"}, lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"InitMonitor done"});
    EXPECT_EQ(watcher.ReadLine(), std::optional<std::string>("MonitorAction 1"));
    EXPECT_EQ(watcher.Wait(), 0);
    {
        std::lock_guard<std::mutex> lock(monitor.mutex);
        // Exactly one entry shows that the argument 5 arrived as the reason and that the call was
        // made just once.
        EXPECT_EQ(monitor.reasons, std::vector<int>{5});
    }

    Did_15f0_provider did;
    did.OfferService();
    lines.clear();
    EXPECT_EQ(Tool_process::Run({"read-did", "15f0"}, lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"Read flag0=0,flag1=0,flag2=1,flag3=0"});
    // The provider stays offered and now refuses the read. The tool must then exit with 1 and
    // print the application error in place of the flags, which tells a refusal from a service that
    // can't be reached.
    did.refuse = true;
    lines.clear();
    EXPECT_EQ(Tool_process::Run({"read-did", "15f0"}, lines), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"error application 2 31"});
}

}  // namespace
