// The Immobilizer client against pnc-someip serving the service in a process
// of its own, and its info field over a scripted wrapper.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "clients/immobilizer/CField_info.h"
#include "clients/immobilizer/CServiceImmobilizerClient.h"
#include "clients/immobilizer/CServiceImmobilizerProxyWrapper.h"
#include "platform/com/proxy/Sample_cache.h"
#include "platform/log/CaptureSink.h"
#include "tests/clients/ClientDeployment.h"
#include "tests/common/BoundedThread.h"
#include "tests/tools/pnc-someip/Tool_process.h"

namespace {

using namespace pnc::pnc_service::pnc_immobilizer_clt;
using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE;
using pnc::someip_tool_test::Tool_process;
using pnc::test::BoundedThread;
using pnc::test::Eventually;

const std::string kVin = "WVWZZZ1JZ3W386752";
const std::string kReadFailed = "CField_info::ReceivedEvent_info FAILLED - proxy still null or other issue occurs";
const std::string kReadDone = "CField_info::ReceivedEvent_info SUCCESSFULLY for: info field";

class ImmobilizerClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        pnc::clients_test::WriteClientDeployment();
        m_client = std::make_shared<CServiceImmobilizerClient>(std::make_shared<CServiceImmobilizerProxyWrapper>());
        m_client->InitComponentsFactory();
        m_client->Run();
    }
    void TearDown() override { m_client->Stop(); }

    // The peer serving `alias` (with the schema file, when given), once the client has subscribed to it.
    std::unique_ptr<Tool_process> StartPeer(const std::string& info, const std::string& alias = "Immobilizer",
                                            const std::string& schema = "") {
        std::vector<std::string> arguments;
        if (!schema.empty()) {
            arguments = {"--schema", std::string(PNC_CLIENT_TEST_DIR) + "/" + schema};
        }
        arguments.insert(arguments.end(), {"serve", alias, "--value", "info", info});
        auto peer = std::make_unique<Tool_process>(arguments);
        EXPECT_TRUE(peer->WaitForLine("offered " + alias + " 1"));
        EXPECT_TRUE(Eventually([this] {
            return m_log.Contains("CField_info::SubscribeToNotifier SUCCESSFULLY for: info field");
        }));
        return peer;
    }

    std::string Vin() const {
        boost::any value;
        EXPECT_TRUE(m_client->GetInfo(value, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN));
        return boost::any_cast<std::string>(value);
    }

    // The answer to kind 3 and its value, which is always an int.
    std::pair<bool, int> Locked() const {
        boost::any value;
        const bool answered = m_client->GetInfo(value, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_ImmobilizerIsLocked);
        return {answered, boost::any_cast<int>(value)};
    }

    ara::log::CaptureSink m_log;
    std::shared_ptr<CServiceImmobilizerClient> m_client;
};

TEST_F(ImmobilizerClientTest, VinAndLockedFlagFollowTheInfoNotifications) {
    // Before the service is found: the initial values.
    EXPECT_EQ(Vin(), "");
    EXPECT_EQ(Locked(), std::make_pair(true, 0));

    auto peer = StartPeer("isLocked=false,vehicleIdentificationNumber=" + kVin);
    ASSERT_TRUE(Eventually([this] { return Vin() == kVin; }));
    EXPECT_EQ(Locked(), std::make_pair(true, 0));

    // A sample with the flag alone: the VIN becomes empty, as the sample has none.
    peer->WriteLine("update info isLocked=true");
    ASSERT_TRUE(Eventually([this] { return Locked() == std::make_pair(true, 1); }));
    EXPECT_EQ(Vin(), "");
    EXPECT_TRUE(m_log.Contains(kReadFailed));

    // Two quick updates: the later one is what stays.
    peer->WriteLine("update info vehicleIdentificationNumber=WVWZZZ1JZ3W000001");
    peer->WriteLine("update info vehicleIdentificationNumber=WVWZZZ1JZ3W000002,isLocked=false");
    ASSERT_TRUE(peer->WaitForLine("updated info"));
    ASSERT_TRUE(peer->WaitForLine("updated info"));
    ASSERT_TRUE(Eventually([this] { return Vin() == "WVWZZZ1JZ3W000002"; }));
    EXPECT_EQ(Locked(), std::make_pair(true, 0));

    for (const auto kind :
         {COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode}) {
        boost::any value = std::string("untouched");
        EXPECT_FALSE(m_client->GetInfo(value, COMMON_INFO_DATA_TYPE_DISPATCHER{kind}));
        EXPECT_EQ(boost::any_cast<std::string>(value), "untouched");
    }

    // After Stop the client has no field object.
    m_client->Stop();
    EXPECT_EQ(Vin(), "");
    EXPECT_EQ(Locked(), std::make_pair(false, 0));
}

TEST_F(ImmobilizerClientTest, OnlyBitZeroOfTheLockedByteCounts) {
    auto peer = StartPeer("isLocked=3,vehicleIdentificationNumber=" + kVin, "ImmobilizerLockedAsByte",
                          "ImmobilizerLockedAsByte.schema.json");
    ASSERT_TRUE(Eventually([this] { return Vin() == kVin; }));
    EXPECT_EQ(Locked(), std::make_pair(true, 1));
    peer->WriteLine("update info isLocked=2,vehicleIdentificationNumber=WVWZZZ1JZ3W000003");
    ASSERT_TRUE(Eventually([this] { return Vin() == "WVWZZZ1JZ3W000003"; }));
    EXPECT_EQ(Locked(), std::make_pair(true, 0));
}

// A wrapper whose Update and read give what the test scripts.
class ScriptedWrapper : public CServiceImmobilizerProxyIntf {
public:
    bool StartFindService(std::function<void()>) override { return true; }
    bool StopFindService() override { return true; }
    bool Subscribe(rin::com::cpp_binding::Event_cache_update_policy, unsigned long, PNC_IMMOBILIZER_FIELD_TYPE) override {
        return true;
    }
    bool Unsubscribe(PNC_IMMOBILIZER_FIELD_TYPE) override { return true; }
    bool SetReceiveHandler(std::function<void()>, PNC_IMMOBILIZER_FIELD_TYPE) override { return true; }
    EUpdateResult Update(PNC_IMMOBILIZER_FIELD_TYPE) override { return update; }
    bool GetCachedSamplesData_info(std::string& vin, bool& isLocked) override {
        vin = sampleVin;
        isLocked = sampleLocked;
        return !vin.empty();
    }
    bool GetCachedSamplesData_notifications(Notifications&) override { return false; }

    EUpdateResult update = EUpdateResult::E_UR_NewSamples;
    std::string sampleVin;
    bool sampleLocked = false;
};

struct Handler_run {
    std::string name;
    EUpdateResult update;
    std::string sampleVin;
    bool sampleLocked;
    std::string vin;
    bool locked;
    std::string line;  // empty: the run logs nothing
};

TEST(ImmobilizerInfoField, AHandlerRunWithoutNewSamplesKeepsTheCachedValues) {
    ara::log::CaptureSink log;
    auto wrapper = std::make_shared<ScriptedWrapper>();
    auto field = std::make_shared<CField_info>(wrapper);
    const std::vector<Handler_run> runs{
        {"a sample with VIN and flag", EUpdateResult::E_UR_NewSamples, kVin, true, kVin, true, kReadDone},
        {"nothing new since the last run", EUpdateResult::E_UR_NoNewSample, "", false, kVin, true, ""},
        {"the update failing", EUpdateResult::E_UR_Failed, "", false, kVin, true, kReadFailed},
        {"a sample without the VIN", EUpdateResult::E_UR_NewSamples, "", true, "", true, kReadFailed},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        wrapper->update = run.update;
        wrapper->sampleVin = run.sampleVin;
        wrapper->sampleLocked = run.sampleLocked;
        log.Clear();
        field->ReceivedEvent_info();
        EXPECT_EQ(field->CachedVehicleIdentificationNumber(), run.vin);
        EXPECT_EQ(field->CachedIsLocked(), run.locked);
        if (run.line.empty()) {
            EXPECT_TRUE(log.Lines().empty());
        } else {
            EXPECT_TRUE(log.Contains(run.line));
        }
    }
}

// A wrapper over the binding's sample cache, with the field's value sent as
// the subscription begins. The receive handler runs on a thread of its own,
// as on the binding's workers; the slowest interleaving a loaded machine
// allows is made certain: SetReceiveHandler returns only once the run has
// taken the value into the cache, and the run reads the cache only once the
// test lets it.
class HeldReadWrapper : public CServiceImmobilizerProxyIntf {
public:
    explicit HeldReadWrapper(std::string vin) : m_vin(std::move(vin)) {}
    ~HeldReadWrapper() override { LetTheReadGo(); }

    bool StartFindService(std::function<void()>) override { return true; }
    bool StopFindService() override { return true; }
    bool Subscribe(rin::com::cpp_binding::Event_cache_update_policy policy, unsigned long size,
                   PNC_IMMOBILIZER_FIELD_TYPE) override {
        m_cache.Configure(policy, size);
        if (!m_subscribed) {
            m_subscribed = true;
            m_cache.Add(std::make_shared<const std::string>(m_vin));
        }
        return true;
    }
    bool Unsubscribe(PNC_IMMOBILIZER_FIELD_TYPE) override { return true; }
    bool SetReceiveHandler(std::function<void()> handler, PNC_IMMOBILIZER_FIELD_TYPE) override {
        if (handler && m_cache.HasReceived() && !m_run) {
            m_run.emplace(std::move(handler));
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_updated; });
        }
        return true;
    }
    EUpdateResult Update(PNC_IMMOBILIZER_FIELD_TYPE) override {
        const bool taken = m_cache.Update({});
        std::lock_guard<std::mutex> lock(m_mutex);
        m_updated = true;
        m_changed.notify_all();
        return taken ? EUpdateResult::E_UR_NewSamples : EUpdateResult::E_UR_NoNewSample;
    }
    bool GetCachedSamplesData_info(std::string& vin, bool& isLocked) override {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_readAllowed; });
        }
        vin.clear();
        isLocked = false;
        for (const auto& sample : m_cache.Samples()) {
            vin = *sample;
        }
        return !vin.empty();
    }
    bool GetCachedSamplesData_notifications(Notifications&) override { return false; }

    // Lets the held read go and waits for the run to end.
    void LetTheReadGo() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_readAllowed = true;
            m_changed.notify_all();
        }
        if (m_run) {
            m_run->Join();
            m_run.reset();
        }
    }

private:
    const std::string m_vin;
    rin::com::someip::Sample_cache<std::string> m_cache;
    bool m_subscribed = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_updated = false;
    bool m_readAllowed = false;
    std::optional<BoundedThread> m_run;
};

// The value sent as the subscription begins is the only one a field that
// never changes sends: a handler run that took it in before the subscription
// was over still finds it when it reads the cache.
TEST(ImmobilizerInfoField, TheVinSentAtSubscriptionIsKeptByAHandlerRunThatReadsItLate) {
    auto wrapper = std::make_shared<HeldReadWrapper>(kVin);
    auto field = std::make_shared<CField_info>(wrapper);
    field->SubscribeToNotifier();
    wrapper->LetTheReadGo();
    EXPECT_EQ(field->CachedVehicleIdentificationNumber(), kVin);
}

}  // namespace
