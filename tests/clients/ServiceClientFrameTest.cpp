// The frame shared by the AuthenticTime and Immobilizer clients, on the
// Immobilizer client: start-up, the find handler, the wrapper's checks, and a
// stop while notifications keep coming.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/any.hpp>

#include "clients/immobilizer/CServiceImmobilizerClient.h"
#include "clients/immobilizer/CServiceImmobilizerProxyWrapper.h"
#include "platform/log/CaptureSink.h"
#include "tests/clients/ClientDeployment.h"
#include "tests/clients/ImmobilizerSkeleton.h"
#include "tests/common/BoundedThread.h"
#include "tests/tools/pnc-someip/Tool_process.h"

namespace {

using namespace pnc::pnc_service::pnc_immobilizer_clt;
using pnc::clients_test::ImmobilizerSkeleton;
using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE;
using pnc::someip_tool_test::Tool_process;
using pnc::test::Eventually;
using rin::com::cpp_binding::Event_cache_update_policy;

constexpr auto kInfo = PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Info;
// No field has this value. Where a proxy exists, the wrapper's operations answer it with their
// wrong-field line.
constexpr auto kWrongField = PNC_IMMOBILIZER_FIELD_TYPE{2};
// The prefix of a log line. The tests append the number of handles they wait for, such as "2" with
// both instances offered.
const std::string kHandles = "CServiceImmobilizerProxyWrapper::HandleServiceCallback in : handles.size() = ";
// Serves two ways: tests wait for it before they go on, and count it as 0 after a clear to show
// that no second subscription was made.
const std::string kSubscribed = "CField_info::SubscribeToNotifier SUCCESSFULLY for: info field";

// Every test gets a fresh deployment before its body creates a client or a skeleton. The log
// capture is a member, so it outlives the clients and wrappers that are local to the test bodies.
class ServiceClientFrameTest : public ::testing::Test {
protected:
    void SetUp() override { pnc::clients_test::WriteClientDeployment(); }

    // The cast throws boost::bad_any_cast unless GetInfo stored a std::string. So GetInfo has to
    // fill the value even before the first sample, where the tests expect an empty string.
    std::string Vin(const CServiceImmobilizerClient& client) const {
        boost::any value;
        client.GetInfo(value, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN);
        return boost::any_cast<std::string>(value);
    }

    // Lines pile up until Clear. A test that counts lines, or expects none, clears first so that
    // earlier steps don't count.
    ara::log::CaptureSink m_log;
};

// Calls Run before InitComponentsFactory, then repeats Run, InitComponentsFactory and Stop. The
// log shows whether a repeated call did anything.
TEST_F(ServiceClientFrameTest, RepeatedOrEarlyStartUpStepsDoNothing) {
    auto wrapper = std::make_shared<CServiceImmobilizerProxyWrapper>();
    CServiceImmobilizerClient client(wrapper);

    // Run without fields starts no search, and is not tried again.
    client.Run();
    // The client counts as running although its start failed, and the second Run below then leaves
    // the log empty.
    EXPECT_TRUE(client.IsRunning());
    EXPECT_TRUE(m_log.Contains("CServiceImmobilizerClient::Run - StartService"));
    EXPECT_TRUE(m_log.Contains("CServiceImmobilizerClient::Run FAILLED!"));
    EXPECT_FALSE(m_log.ContainsFragment("StartFindService"));
    m_log.Clear();
    client.Run();
    EXPECT_TRUE(m_log.Lines().empty());

    client.InitComponentsFactory();
    EXPECT_TRUE(client.FieldHasNotifier(PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Info));
    EXPECT_TRUE(client.FieldHasNotifier(PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Notifications));
    // An unknown field is answered with false, the same answer a known field gives once the client
    // has been stopped.
    EXPECT_FALSE(client.FieldHasNotifier(PNC_IMMOBILIZER_FIELD_TYPE{kWrongField}));
    m_log.Clear();
    client.InitComponentsFactory();
    EXPECT_TRUE(m_log.Lines().empty());

    // A client that never ran stops with the first and the closing line only, also a second time.
    CServiceImmobilizerClient idle(wrapper);
    idle.InitComponentsFactory();
    m_log.Clear();
    idle.Stop();
    idle.Stop();
    // Two stops with two lines each make the 4 lines expected below. The total therefore also
    // shows that a client that never ran logs no unsubscribe line.
    EXPECT_EQ(m_log.Count("CServiceImmobilizerClient - Stop Working process..."), 2u);
    EXPECT_EQ(m_log.Count("CServiceImmobilizerClient::StopService - Working process STOPPED!"), 2u);
    EXPECT_EQ(m_log.Lines().size(), 4u);
    // Stop gives up the fields that InitComponentsFactory made: the same question was answered
    // with true for the initialised client above.
    EXPECT_FALSE(idle.FieldHasNotifier(PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Info));
}

TEST_F(ServiceClientFrameTest, TheFirstInstanceFoundStaysInUse) {
    // Both instances are offered before the client starts to search, so that its handler can be
    // given two handles in one call.
    auto first = std::make_unique<ImmobilizerSkeleton>("1", "VIN-OF-INSTANCE-1");
    auto second = std::make_unique<ImmobilizerSkeleton>("2", "VIN-OF-INSTANCE-2");
    CServiceImmobilizerClient client(std::make_shared<CServiceImmobilizerProxyWrapper>());
    client.InitComponentsFactory();
    client.Run();
    // The search and the first sample complete asynchronously, so the VIN is polled. Until a
    // sample has come, Vin gives an empty string, which doesn't match.
    ASSERT_TRUE(Eventually([&] { return Vin(client) == "VIN-OF-INSTANCE-1"; }));
    EXPECT_TRUE(m_log.Contains(kHandles + "2"));
    // The field's first sample may be read before its subscription's line is written.
    ASSERT_TRUE(Eventually([&] { return m_log.Contains(kSubscribed); }));

    // Both go away: the handler hears of one, then of none, and only logs.
    m_log.Clear();
    first.reset();
    second.reset();
    // Waits until the handler has been told of no instance at all, so that instance 2 is offered
    // again from an empty state.
    ASSERT_TRUE(Eventually([&] { return m_log.Contains(kHandles + "0"); }));
    second = std::make_unique<ImmobilizerSkeleton>("2", "VIN-OF-INSTANCE-2");
    ASSERT_TRUE(Eventually([&] { return m_log.Contains(kHandles + "1"); }));
    // The log was cleared before the instances went away, so a count of 0 means that the return of
    // instance 2 led to no new subscription.
    EXPECT_EQ(m_log.Count(kSubscribed), 0u);
    // The value last received stays readable although the instance that sent it is gone.
    EXPECT_EQ(Vin(client), "VIN-OF-INSTANCE-1");

    m_log.Clear();
    client.Stop();
    EXPECT_TRUE(m_log.Contains("CServiceImmobilizerClient - Unsubscribe from server"));
    EXPECT_TRUE(m_log.Contains("CServiceImmobilizerClient::StopService - Working process STOPPED!"));
    // Unsubscribing has to succeed even though the instance in use is no longer offered.
    EXPECT_FALSE(m_log.ContainsFragment("FAILED"));
}

TEST_F(ServiceClientFrameTest, StopBeforeTheServiceWasFoundUnsubscribesNothing) {
    CServiceImmobilizerClient client(std::make_shared<CServiceImmobilizerProxyWrapper>());
    client.InitComponentsFactory();
    client.Run();
    m_log.Clear();
    client.Stop();
    // The client has two fields with a notifier, Info and Notifications, and two lines are
    // expected. Without a proxy, unsubscribing is reported but doesn't keep the stop from
    // completing.
    EXPECT_EQ(m_log.Count("CServiceImmobilizerProxyWrapper::Unsubscribe error - m_ara_proxy - is still NULL!"), 2u);
    EXPECT_TRUE(m_log.Contains("CServiceImmobilizerClient::StopService - Working process STOPPED!"));
    EXPECT_EQ(Vin(client), "");
}

// The null callback becomes an empty std::function. The search starts all the same, and calling
// the function once the service is found throws std::bad_function_call, which the handler catches
// and logs.
TEST_F(ServiceClientFrameTest, AnEmptyServiceFoundCallbackKeepsTheProxy) {
    ImmobilizerSkeleton service("1", "VIN-OF-INSTANCE-1");
    CServiceImmobilizerProxyWrapper wrapper;
    ASSERT_TRUE(wrapper.StartFindService(nullptr));
    ASSERT_TRUE(Eventually([&] {
        return m_log.ContainsFragment("CServiceImmobilizerProxyWrapper::HandleServiceCallback bad_function_call: ");
    }));
    // Subscribe returns false while there is no proxy, so success here shows that the proxy was
    // kept despite the exception.
    EXPECT_TRUE(wrapper.Subscribe(Event_cache_update_policy::newest_n, 2, kInfo));
    EXPECT_TRUE(wrapper.StopFindService());
}

// One row of the table below. It runs twice on the same wrapper, first without a proxy and then
// with one, and each run has its own expected line.
struct Wrapper_call {
    std::string name;
    // Reduced to a bool so that all operations fit one table. For Update, any result but
    // E_UR_Failed counts as success.
    std::function<bool(CServiceImmobilizerProxyWrapper&)> call;
    std::string lineWithoutProxy;
    std::string lineWithProxy;  // empty: the call succeeds
};

// The proxy is checked first: before the service is found, a wrong field or a bad cache size still
// gets the NULL line. With a proxy, the field and the cache size decide.
TEST_F(ServiceClientFrameTest, WrapperOperationsCheckProxyFieldAndCacheSize) {
    const std::string prefix = "CServiceImmobilizerProxyWrapper::";
    const auto notFound = [&](const std::string& operation) {
        return prefix + operation + " error - m_ara_proxy - is still NULL!";
    };
    // The missing blank before the hyphen belongs to the text that is compared, so it has to stay.
    const auto wrongField = [&](const std::string& operation) { return prefix + operation + " error- wrong field_type!"; };
    // Cache sizes 0 and 101 are refused and 100 is accepted, which pins the upper limit. The rows
    // share one wrapper and run in order, so Update on the info field comes after the row that
    // subscribed it.
    const std::vector<Wrapper_call> calls{
        {"Subscribe, field 2",
         [](auto& wrapper) { return wrapper.Subscribe(Event_cache_update_policy::newest_n, 2, kWrongField); },
         notFound("Subscribe"), wrongField("Subscribe")},
        {"Unsubscribe, field 2", [](auto& wrapper) { return wrapper.Unsubscribe(kWrongField); }, notFound("Unsubscribe"),
         wrongField("Unsubscribe")},
        {"SetReceiveHandler, field 2", [](auto& wrapper) { return wrapper.SetReceiveHandler([] {}, kWrongField); },
         notFound("SetReceiveHandler"), wrongField("SetReceiveHandler")},
        {"Update, field 2",
         [](auto& wrapper) { return wrapper.Update(kWrongField) != EUpdateResult::E_UR_Failed; }, notFound("Update"),
         wrongField("Update")},
        {"Subscribe, cache size 0",
         [](auto& wrapper) { return wrapper.Subscribe(Event_cache_update_policy::newest_n, 0, kInfo); },
         notFound("Subscribe"), prefix + "Subscribe - FAILED - exceptions"},
        {"Subscribe, cache size 101",
         [](auto& wrapper) { return wrapper.Subscribe(Event_cache_update_policy::newest_n, 101, kInfo); },
         notFound("Subscribe"), prefix + "Subscribe - FAILED - exceptions"},
        {"Subscribe, cache size 100",
         [](auto& wrapper) { return wrapper.Subscribe(Event_cache_update_policy::newest_n, 100, kInfo); },
         notFound("Subscribe"), ""},
        {"Update, info", [](auto& wrapper) { return wrapper.Update(kInfo) != EUpdateResult::E_UR_Failed; },
         notFound("Update"), ""},
    };
    CServiceImmobilizerProxyWrapper wrapper;
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name + ", before the service is found");
        m_log.Clear();
        EXPECT_FALSE(call.call(wrapper));
        EXPECT_EQ(m_log.Count(call.lineWithoutProxy), 1u);
    }

    ImmobilizerSkeleton service("1", "VIN-OF-INSTANCE-1");
    // A promise can be set once and throws on a second try, so the test relies on the callback
    // running a single time for its one instance.
    std::promise<void> found;
    ASSERT_TRUE(wrapper.StartFindService([&found] { found.set_value(); }));
    ASSERT_EQ(found.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name + ", with the service found");
        m_log.Clear();
        // The expected result follows from the row: an empty lineWithProxy stands for success, any
        // text for a refusal.
        EXPECT_EQ(call.call(wrapper), call.lineWithProxy.empty());
        if (!call.lineWithProxy.empty()) {
            EXPECT_EQ(m_log.Count(call.lineWithProxy), 1u);
        }
    }
    EXPECT_TRUE(wrapper.StopFindService());
}

// The peer sends info samples without pause while the client stops and goes
// away: no receive handler runs afterwards, and nothing races.
TEST_F(ServiceClientFrameTest, StopAndDestructionUnderALoadOfNotifications) {
    Tool_process peer({"serve", "Immobilizer", "--value", "info", "vehicleIdentificationNumber=WVWZZZ1JZ3W000000"});
    ASSERT_TRUE(peer.WaitForLine("offered Immobilizer 1"));
    // Held by pointer so that the test can destroy the client in the middle of the traffic instead
    // of at the end of the scope.
    auto client = std::make_shared<CServiceImmobilizerClient>(std::make_shared<CServiceImmobilizerProxyWrapper>());
    client->InitComponentsFactory();
    client->Run();
    ASSERT_TRUE(Eventually([&] { return m_log.Contains(kSubscribed); }));

    // Declared before the thread that reads it by reference, so that it outlives that thread.
    std::atomic<bool> sending{true};
    pnc::test::BoundedThread sender([&] {
        // Each answer is read, so that the peer never waits for its output to be taken.
        for (int i = 0; sending; ++i) {
            // The remainder keeps the number at six digits: i = 0 gives 100000, i = 899999 gives
            // 999999, and i = 900000 starts again at 100000. With the 11 characters before it, the
            // VIN always has 17.
            peer.WriteLine("update info vehicleIdentificationNumber=WVWZZZ1JZ3W" + std::to_string(100000 + i % 900000));
            // A failed ASSERT returns from this lambda only. It ends the sending, while the test
            // itself goes on.
            ASSERT_TRUE(peer.WaitForLine("updated info"));
        }
    });
    const std::string handled = "CField_info::ReceivedEvent_info SUCCESSFULLY for: info field";
    // Twenty handled samples show that the traffic is flowing, so that Stop falls into the middle
    // of it.
    ASSERT_TRUE(Eventually([&] { return m_log.Count(handled) >= 20; }));
    client->Stop();
    client.reset();
    // Counted after both Stop and destruction, since handlers may still run until then. The sender
    // goes on through the 100 ms that follow, so a handler still installed would raise the count.
    const std::size_t runs = m_log.Count(handled);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_log.Count(handled), runs);
    // Cleared after the comparison, because ending the traffic earlier would make an unchanged
    // count prove nothing. The join comes before the peer, which the thread uses, is destroyed.
    sending = false;
    sender.Join();
}

}  // namespace
